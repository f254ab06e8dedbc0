// Greedy agreement with the reference GGUF runtime (node-llama-cpp, pinned in package.json beside this
// file): for every model and prompt, the prompt's token ids and up to 16 greedy tokens from both
// runtimes. Not part of CI. Install once in a folder outside the repository:
//   mkdir -p /work/ref && cp bench/lm/reference/package.json /work/ref && (cd /work/ref && npm install)
// Run:
//   NODE_PATH=/work/ref/node_modules node bench/lm/reference/compare_greedy.mjs build/apps/lm-run/lm-run <model.gguf>...
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";

const require = createRequire(path.join(process.env.NODE_PATH ?? "/work/ref/node_modules", "x.js"));
const { getLlama } = await import(require.resolve("node-llama-cpp"));

const prompts = [
    "hello the world",
    "the user asks the model",
    "héllo wörld, ça va?",
    "こんにちは世界",
    "Привет, мир",
    "🙂 emoji 🚀 and more",
    "two lines\n\nand the third\n",
    // Long enough for the prompt path (tiles and tiled attention), short enough that its ids and the
    // greedy tokens fit the reference's context below.
    "a longer prompt, so that the whole chunk goes through the prompt path: the user asks the model",
];
const maxTokens = 16;
const [lmRun, ...modelPaths] = process.argv.slice(2);
if (!lmRun || modelPaths.length === 0) {
    console.error("usage: compare_greedy.mjs <lm-run> <model.gguf>...");
    process.exit(2);
}

const llama = await getLlama({ gpu: false, logLevel: "error" });
let agreed = 0, total = 0;
for (const modelPath of modelPaths) {
    let model;
    try {
        model = await llama.loadModel({ modelPath });
    } catch (error) {
        console.log(`SKIP  ${path.basename(modelPath)}: the reference runtime cannot load it (${error.message})`);
        continue;
    }
    for (const prompt of prompts) {
        const ours = JSON.parse(execFileSync(lmRun, ["--model", modelPath, "--prompt", prompt, "--raw", "--json",
            "--max-tokens", String(maxTokens), "--threads", "1"]).toString());
        // The text's tokens are compared on their own; both runtimes then continue the same prompt ids
        // (ours, with its BOS), so a difference in the output is one of the forward pass.
        const referenceText = model.tokenize(prompt, false);
        const oursText = ours.prompt_tokens[0] === model.tokens.bos ? ours.prompt_tokens.slice(1) : ours.prompt_tokens;
        // Keys and values at half precision, the reference's default and ours, so near-ties in these random
        // models break alike.
        const context = await model.createContext({ contextSize: 128, threads: 1, flashAttention: false,
            experimentalKvCacheKeyType: "F16", experimentalKvCacheValueType: "F16" });
        const sequence = context.getSequence();
        const referenceOutput = [];
        for await (const token of sequence.evaluate(ours.prompt_tokens, { temperature: 0 })) {
            if (model.isEogToken(token) || referenceOutput.length >= maxTokens) break;
            referenceOutput.push(token);
        }
        await context.dispose();

        const samePrompt = JSON.stringify(oursText) === JSON.stringify(referenceText);
        const sameOutput = JSON.stringify(ours.output_tokens) === JSON.stringify(referenceOutput);
        total += 1;
        if (samePrompt && sameOutput) agreed += 1;
        console.log(`${samePrompt && sameOutput ? "same" : "DIFF"}  ${path.basename(modelPath)}  ${JSON.stringify(prompt)}`);
        if (!samePrompt) console.log(`   prompt  ours ${JSON.stringify(oursText)}\n           ref  ${JSON.stringify(referenceText)}`);
        if (!sameOutput) console.log(`   output  ours ${JSON.stringify(ours.output_tokens)}\n           ref  ${JSON.stringify(referenceOutput)}`);
    }
    await model.dispose();
}
console.log(`${agreed} of ${total} runs agree on prompt and greedy tokens`);
process.exit(agreed === total ? 0 : 1);
