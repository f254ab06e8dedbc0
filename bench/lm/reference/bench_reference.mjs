// Prefill and decode figures of the reference GGUF runtime (node-llama-cpp, pinned in package.json beside
// this file) on one model, measured as lm-bench measures ours: the same 512 prompt token ids fed in
// chunks of lm-bench's prefill size, then 128 greedy tokens; the fastest of 3 rounds. Not part of CI.
// The reference keeps its default key/value cache type (F16, as ours) unless --f32-kv asks for F32.
// Run:
//   NODE_PATH=/work/ref/node_modules node bench/lm/reference/bench_reference.mjs <model.gguf> [threads (0: all cores)] [context tokens] [--f32-kv]
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";

const require = createRequire(path.join(process.env.NODE_PATH ?? "/work/ref/node_modules", "x.js"));
const { getLlama } = await import(require.resolve("node-llama-cpp"));
const { version } = JSON.parse(readFileSync(path.join(path.dirname(require.resolve("node-llama-cpp")), "..", "package.json"), "utf8"));

const kPrompt = 512, kDecode = 128, kRounds = 3, kChunk = 256;   // as lm-bench
const args = process.argv.slice(2).filter((a) => a !== "--f32-kv");
const f32Kv = process.argv.includes("--f32-kv");
const [modelPath, threadsArg = "0", contextArg = "1024"] = args;
if (!modelPath) {
    console.error("usage: bench_reference.mjs <model.gguf> [threads (0: all cores)] [context tokens] [--f32-kv]");
    process.exit(2);
}
const threads = Number(threadsArg) || os.availableParallelism();
const contextSize = Number(contextArg);
const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e9;

const llama = await getLlama({ gpu: false, logLevel: "error", maxThreads: threads });
let start = process.hrtime.bigint();
const model = await llama.loadModel({ modelPath });
const context = await model.createContext({
    contextSize, batchSize: kChunk, threads: { ideal: threads, min: threads }, flashAttention: false,
    ...(f32Kv ? { experimentalKvCacheKeyType: "F32", experimentalKvCacheValueType: "F32" } : {}),
});
const loadSeconds = seconds(start);
const sequence = context.getSequence();

const embeddings = model.fileInfo.tensorInfo.find((t) => t.name === "token_embd.weight");
const vocabulary = Number(embeddings.dimensions[1]);
const prompt = Array.from({ length: kPrompt }, (_, i) => (i * 7919 + 13) % vocabulary);

// One untimed token brings the mapped weights into memory, as lm-bench does.
await sequence.evaluateWithoutGeneratingNewTokens([prompt[0]]);

let prefill = Infinity, decode = Infinity;
const prefillRounds = [], decodeRounds = [];
for (let round = 0; round < kRounds; ++round) {
    await sequence.clearHistory();
    const tokens = sequence.evaluate(prompt, { temperature: 0 })[Symbol.asyncIterator]();
    start = process.hrtime.bigint();
    await tokens.next();   // the whole prompt, and the first greedy token from its logits
    const p = seconds(start);
    start = process.hrtime.bigint();
    for (let i = 0; i < kDecode; ++i) await tokens.next();
    const d = seconds(start);
    await tokens.return();
    prefillRounds.push(kPrompt / p);
    decodeRounds.push(kDecode / d);
    // On a crowded machine a round can take minutes: show each as it ends.
    console.error(`round ${round + 1}: prefill ${(kPrompt / p).toFixed(1)} tokens/s, decode ${(kDecode / d).toFixed(2)} tokens/s`);
    prefill = Math.min(prefill, p);
    decode = Math.min(decode, d);
}

const kv = f32Kv ? "F32" : "F16";
console.log(`model            ${modelPath} (${model.architecture}, vocabulary ${vocabulary})`);
console.log(`reference        node-llama-cpp ${version}, ${threads} threads, context ${context.contextSize}, ` +
            `batch ${kChunk}, key/value cache ${kv}, flash attention off, best of ${kRounds} rounds`);
console.log(`load             ${loadSeconds.toFixed(3)} s`);
console.log(`prefill          ${(kPrompt / prefill).toFixed(1)} tokens/s (${kPrompt} tokens in ${prefill.toFixed(3)} s; ` +
            `rounds ${prefillRounds.map((r) => r.toFixed(1)).join(", ")})`);
console.log(`decode           ${(kDecode / decode).toFixed(2)} tokens/s (${kDecode} tokens in ${decode.toFixed(3)} s; ` +
            `rounds ${decodeRounds.map((r) => r.toFixed(2)).join(", ")})`);
await context.dispose();
await model.dispose();
process.exit(0);
