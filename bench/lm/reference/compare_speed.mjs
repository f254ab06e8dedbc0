// Side-by-side speed of this runtime (lm-bench) and the reference GGUF runtime (node-llama-cpp, pinned in
// package.json beside this file) on one file, one set of prompts and one thread count: load, prefill of
// 512 and 3,000 tokens (time to first token), decode of 128 tokens, and the whole job (load, a 2,900-token
// prompt and 128 greedy tokens) both as the sum of those parts and as a whole process of each, from its
// start to its exit. Not part of CI.
// The machine may be shared, so the two runtimes take turns round by round and the load average is
// printed with every round. The reference refuses a file without a norm epsilon or a vocabulary (the
// random models of lm-make-random-model), so such a file is first copied beside itself with both
// added; both runtimes then read that copy. Install the reference once (see compare_greedy.mjs), then run:
//   NODE_PATH=/work/ref/node_modules node bench/lm/reference/compare_speed.mjs build/bench/lm/lm-bench <model.gguf> [threads] [rounds]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { pipeline } from "node:stream/promises";

const require = createRequire(path.join(process.env.NODE_PATH ?? "/work/ref/node_modules", "x.js"));
const { getLlama } = await import(require.resolve("node-llama-cpp"));

// The reference's whole job in a process of its own: compare_speed.mjs --reference-job <model> <threads>.
if (process.argv[2] === "--reference-job") {
    const [, , , model, threadCount] = process.argv;
    const llama = await getLlama({ gpu: false, logLevel: "error", maxThreads: Number(threadCount) });
    const loaded = await llama.loadModel({ modelPath: model, useMmap: true });
    const context = await loaded.createContext({ contextSize: 4096, batchSize: 512,
        threads: { ideal: Number(threadCount), min: Number(threadCount) }, flashAttention: false });
    const embeddings = loaded.fileInfo.tensorInfo?.find((tensor) => tensor.name === "token_embd.weight");
    const vocabulary = Number(embeddings?.dimensions?.[1] ?? 32000);
    const prompt = Array.from({ length: 2900 }, (_, i) => (i * 7919 + 13) % vocabulary);
    let produced = 0;
    for await (const token of context.getSequence().evaluate(prompt, { temperature: 0 })) {
        void token;
        if (++produced >= 128) break;
    }
    console.log(`reference job produced ${produced} tokens`);
    process.exit(0);
}

const [lmBench, givenModel, threadArg, roundArg] = process.argv.slice(2);
if (!lmBench || !givenModel) {
    console.error("usage: compare_speed.mjs <lm-bench> <model.gguf> [threads (default 8)] [rounds (default 2)]");
    process.exit(2);
}
const threads = Number(threadArg ?? 8), rounds = Number(roundArg ?? 2);

// Reads the header of a GGUF file: where the key/value pairs end, the tensor infos, the keys present.
function readHeader(file) {
    const fd = fs.openSync(file, "r");
    const buffer = Buffer.alloc(16 << 20);
    fs.readSync(fd, buffer, 0, buffer.length, 0);
    fs.closeSync(fd);
    let at = 0;
    const u32 = () => { const v = buffer.readUInt32LE(at); at += 4; return v; };
    const u64 = () => { const v = Number(buffer.readBigUInt64LE(at)); at += 8; return v; };
    const str = () => { const n = u64(); const v = buffer.toString("utf8", at, at + n); at += n; return v; };
    const sizes = { 0: 1, 1: 1, 2: 2, 3: 2, 4: 4, 5: 4, 6: 4, 7: 1, 10: 8, 11: 8, 12: 8 };
    const skip = (type) => {
        if (type === 8) str();
        else if (type === 9) { const inner = u32(), n = u64(); for (let i = 0; i < n; ++i) skip(inner); }
        else at += sizes[type];
    };
    if (buffer.toString("latin1", 0, 4) !== "GGUF") throw new Error(`${file} is no GGUF file`);
    at = 4;
    const version = u32(), tensors = u64(), count = u64();
    const keys = new Map();
    for (let i = 0; i < count; ++i) {
        const key = str(), type = u32();
        // Every key is noted, whatever its type: one missed here would be added again, and the reference
        // refuses a file that holds a key twice.
        if (type === 4) keys.set(key, buffer.readUInt32LE(at));
        else if (type === 6) keys.set(key, buffer.readFloatLE(at));
        else if (type === 8) { const start = at; keys.set(key, str()); at = start; }
        else keys.set(key, null);
        skip(type);
    }
    const kvEnd = at;
    let vocabulary = 0;
    for (let i = 0; i < tensors; ++i) {
        const name = str(), dims = u32();
        const shape = Array.from({ length: dims }, () => u64());
        u32(); u64();
        if (name === "token_embd.weight") vocabulary = shape[1];
    }
    const alignment = keys.get("general.alignment") ?? 32;
    return { buffer, version, tensors, count, keys, kvEnd, infoEnd: at, dataStart: Math.ceil(at / alignment) * alignment,
        alignment, vocabulary };
}

// A copy of the file with a norm epsilon and a plain vocabulary (unknown, BOS, EOS, 256 bytes, then
// numbered pieces) when it lacks them; the tensors are copied unchanged.
async function usableByReference(file) {
    const header = readHeader(file);
    const architecture = header.keys.get("general.architecture");
    const epsilonKey = `${architecture}.attention.layer_norm_rms_epsilon`;
    const added = [];
    const kv = (key, type, body) => {
        const name = Buffer.from(key, "utf8");
        const head = Buffer.alloc(8 + name.length + 4);
        head.writeBigUInt64LE(BigInt(name.length), 0);
        name.copy(head, 8);
        head.writeUInt32LE(type, 8 + name.length);
        added.push(Buffer.concat([head, body]));
    };
    const string = (text) => { const b = Buffer.from(text, "utf8"); const n = Buffer.alloc(8); n.writeBigUInt64LE(BigInt(b.length)); return Buffer.concat([n, b]); };
    const array = (type, items) => { const h = Buffer.alloc(12); h.writeUInt32LE(type, 0); h.writeBigUInt64LE(BigInt(items.length), 4); return Buffer.concat([h, ...items]); };
    if (!header.keys.has(epsilonKey)) { const b = Buffer.alloc(4); b.writeFloatLE(1e-5); kv(epsilonKey, 6, b); }
    if (!header.keys.has("tokenizer.ggml.model")) {
        const pieces = [], types = [], scores = [];
        for (let i = 0; i < header.vocabulary; ++i) {
            let piece = `▁t${i}`, type = 1;
            if (i === 0) { piece = "<unk>"; type = 2; }
            else if (i === 1) { piece = "<s>"; type = 3; }
            else if (i === 2) { piece = "</s>"; type = 3; }
            else if (i < 259) { piece = `<0x${(i - 3).toString(16).toUpperCase().padStart(2, "0")}>`; type = 6; }
            pieces.push(string(piece));
            const t = Buffer.alloc(4); t.writeInt32LE(type); types.push(t);
            const s = Buffer.alloc(4); s.writeFloatLE(0); scores.push(s);
        }
        kv("tokenizer.ggml.model", 8, string("llama"));
        kv("tokenizer.ggml.tokens", 9, array(8, pieces));
        kv("tokenizer.ggml.scores", 9, array(6, scores));
        kv("tokenizer.ggml.token_type", 9, array(5, types));
        const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v); return b; };
        kv("tokenizer.ggml.bos_token_id", 4, u32(1));
        kv("tokenizer.ggml.eos_token_id", 4, u32(2));
    }
    if (added.length === 0) return file;
    const copy = file.replace(/\.gguf$/, "") + ".reference.gguf";
    if (fs.existsSync(copy) && fs.statSync(copy).mtimeMs > fs.statSync(file).mtimeMs) return copy;
    const start = Buffer.alloc(24);
    start.write("GGUF", 0, "latin1");
    start.writeUInt32LE(header.version, 4);
    start.writeBigUInt64LE(BigInt(header.tensors), 8);
    start.writeBigUInt64LE(BigInt(header.count + added.length), 16);
    const body = Buffer.concat([start, header.buffer.subarray(24, header.kvEnd), ...added,
        header.buffer.subarray(header.kvEnd, header.infoEnd)]);
    const padded = Buffer.alloc(Math.ceil(body.length / header.alignment) * header.alignment);
    body.copy(padded);
    fs.writeFileSync(copy + ".part", padded);
    await pipeline(fs.createReadStream(file, { start: header.dataStart }), fs.createWriteStream(copy + ".part", { flags: "a" }));
    fs.renameSync(copy + ".part", copy);
    console.log(`wrote ${copy} (the same tensors, with what the reference needs to load them)`);
    return copy;
}

const modelPath = await usableByReference(givenModel);
const shortPrompt = 512, longPrompt = 3000, decodeTokens = 128, contextSize = 4096;

// The same token ids lm-bench feeds: (i * 7919 + 13) mod vocabulary.
const promptOf = (length, vocabulary) => Array.from({ length }, (_, i) => (i * 7919 + 13) % vocabulary);
const now = () => Number(process.hrtime.bigint()) / 1e9;
const load = () => os.loadavg().map((v) => v.toFixed(2)).join(" ");

async function reference() {
    const llama = await getLlama({ gpu: false, logLevel: "error", maxThreads: threads });
    let start = now();
    const model = await llama.loadModel({ modelPath, useMmap: true });
    const context = await model.createContext({ contextSize, batchSize: 512, threads: { ideal: threads, min: threads },
        flashAttention: false });
    const loadSeconds = now() - start;
    const embeddings = model.fileInfo.tensorInfo?.find((tensor) => tensor.name === "token_embd.weight");
    const vocabulary = Number(embeddings?.dimensions?.[1] ?? 32000);
    const sequence = context.getSequence();
    const result = { load: loadSeconds };
    await sequence.evaluateWithoutGeneratingNewTokens([1]);   // the weights into memory, as for ours
    for (const [label, length] of [["prefill3000", longPrompt], ["prefill512", shortPrompt]]) {
        await sequence.clearHistory();
        start = now();
        await sequence.evaluateWithoutGeneratingNewTokens(promptOf(length, vocabulary));
        result[label] = length / (now() - start);
        result[label + "Seconds"] = now() - start;
    }
    // Decode after the 512-token prompt, greedy, as lm-bench does.
    let produced = 0;
    start = now();
    for await (const token of sequence.evaluate([promptOf(1, vocabulary)[0]], { temperature: 0 })) {
        void token;
        if (++produced >= decodeTokens) break;
    }
    result.decode = produced / (now() - start);
    await context.dispose();
    await model.dispose();
    await llama.dispose();
    return result;
}

function ours() {
    const out = execFileSync(lmBench, [modelPath, String(threads), String(contextSize)], { maxBuffer: 1 << 20 }).toString();
    const figure = (label) => {
        const match = out.match(new RegExp(`^${label}\\s+([0-9.]+)`, "m"));
        return match ? Number(match[1]) : NaN;
    };
    const ttft = out.match(/^time to first\s+([0-9.]+) s/m);
    return { load: figure("load"), prefill512: figure("prefill"), prefill3000: figure("prefill 3000"),
        prefill3000Seconds: ttft ? Number(ttft[1]) : NaN, decode: figure("decode") };
}

// Seconds from a process's start to its exit.
function wholeProcess(command, args) {
    const start = now();
    execFileSync(command, args, { maxBuffer: 1 << 20, stdio: ["ignore", "ignore", "inherit"] });
    return now() - start;
}
const scriptPath = new URL(import.meta.url).pathname;

console.log(`cpu ${os.cpus()[0].model}, ${os.cpus().length} cores; ${threads} threads; model ${path.basename(modelPath)}`);
const rows = [];
for (let round = 0; round < rounds; ++round) {
    const before = load();
    const mine = ours();
    const middle = load();
    const theirs = await reference();
    rows.push({ mine, theirs });
    console.log(`round ${round + 1}  load average before ours ${before}, before reference ${middle}`);
    const line = (name, key, unit, digits = 1) =>
        console.log(`  ${name.padEnd(24)} ours ${mine[key].toFixed(digits).padStart(8)} ${unit}   reference ${theirs[key].toFixed(digits).padStart(8)} ${unit}   ratio ${(mine[key] / theirs[key]).toFixed(2)}`);
    line("load", "load", "s   ", 3);
    line("prefill 512", "prefill512", "tok/s");
    line("prefill 3000", "prefill3000", "tok/s");
    line("time to first token 3000", "prefill3000Seconds", "s    ", 2);
    line("decode", "decode", "tok/s", 2);
    const job = (r) => r.load + 2800 / r.prefill3000 + decodeTokens / r.decode;
    console.log(`  ${"job (load, 2800, 128)".padEnd(24)} ours ${job(mine).toFixed(2).padStart(8)} s       reference ${job(theirs).toFixed(2).padStart(8)} s       ours ${(job(theirs) / job(mine)).toFixed(2)}x faster`);
    const beforeJobs = load();
    const ourJob = wholeProcess(lmBench, [modelPath, String(threads), String(contextSize), "--job"]);
    const middleJobs = load();
    const theirJob = wholeProcess(process.execPath, [scriptPath, "--reference-job", modelPath, String(threads)]);
    console.log(`  ${"job, whole processes".padEnd(24)} ours ${ourJob.toFixed(2).padStart(8)} s       reference ${theirJob.toFixed(2).padStart(8)} s       ours ${(theirJob / ourJob).toFixed(2)}x faster   (2900-token prompt, 128 greedy tokens; load average before ours ${beforeJobs}, before reference ${middleJobs})`);
}
