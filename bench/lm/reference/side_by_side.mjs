// lm-bench and the reference runtime's bench_reference.mjs in turn on one model and thread count, a few
// times, each in its own process: the machine is shared, so the runs are interleaved and every figure is
// printed with the load average just before its run. Not part of CI.
// Run:
//   NODE_PATH=/work/ref/node_modules node bench/lm/reference/side_by_side.mjs build/bench/lm/lm-bench <model.gguf> <threads> [repeats] [--f32-kv]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const f32Kv = process.argv.includes("--f32-kv");
const [lmBench, modelPath, threads, repeatsArg = "3"] = process.argv.slice(2).filter((a) => a !== "--f32-kv");
if (!lmBench || !modelPath || threads === undefined) {
    console.error("usage: side_by_side.mjs <lm-bench> <model.gguf> <threads> [repeats] [--f32-kv]");
    process.exit(2);
}
const reference = path.join(path.dirname(fileURLToPath(import.meta.url)), "bench_reference.mjs");
const figure = (output, label) => Number(new RegExp(`^${label}\\s+([0-9.]+) tokens/s`, "m").exec(output)?.[1] ?? NaN);
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(" ");

const cpu = /model name\s*:\s*(.*)/.exec(fs.readFileSync("/proc/cpuinfo", "utf8"))?.[1] ?? "unknown";
console.log(`cpu ${cpu}, ${os.availableParallelism()} cores; model ${modelPath}; ${threads} threads`);
console.log("run  runtime     load (1/5/15 min)   prefill tok/s  decode tok/s");
const rows = { ours: [], reference: [] };
for (let run = 1; run <= Number(repeatsArg); ++run) {
    for (const runtime of ["ours", "reference"]) {
        const before = load();
        const output = runtime === "ours"
            ? execFileSync(lmBench, [modelPath, threads], { encoding: "utf8" })
            : execFileSync(process.execPath, [reference, modelPath, threads, ...(f32Kv ? ["--f32-kv"] : [])],
                           { encoding: "utf8", env: process.env });
        const prefill = figure(output, "prefill"), decode = figure(output, "decode");
        rows[runtime].push({ prefill, decode });
        console.log(`${String(run).padEnd(4)} ${runtime.padEnd(11)} ${before.padEnd(19)} ${prefill.toFixed(1).padStart(13)}  ` +
                    `${decode.toFixed(2).padStart(12)}`);
    }
}
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const [runtime, r] of Object.entries(rows)) {
    console.log(`median ${runtime.padEnd(9)} prefill ${median(r.map((x) => x.prefill)).toFixed(1)} tok/s, ` +
                `decode ${median(r.map((x) => x.decode)).toFixed(2)} tok/s`);
}
