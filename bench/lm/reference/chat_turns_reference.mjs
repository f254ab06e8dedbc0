// The reference runtime's chat session (node-llama-cpp, pinned in package.json beside this file) on the
// turns of bench/private_turn: for each turn the chat history is set to what our request carried (system
// prompt, earlier turns) and the new message is sent, on one context sequence that keeps what it
// computed, as a chat application on the reference would. Prints the seconds the load took, then one JSON
// line per turn with the seconds to the first text and to the end of the reply. Not part of CI.
// Run (private-turn-bench runs it with --reference):
//   NODE_PATH=/work/ref/node_modules node bench/lm/reference/chat_turns_reference.mjs <model.gguf> <threads> <window> <max output> <turns.json>
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const require = createRequire(path.join(process.env.NODE_PATH ?? "/work/ref/node_modules", "x.js"));
const { getLlama, LlamaChatSession } = await import(require.resolve("node-llama-cpp"));

const [modelPath, threadsArg, windowArg, maxOutputArg, turnsPath] = process.argv.slice(2);
if (!turnsPath) {
    console.error("usage: chat_turns_reference.mjs <model.gguf> <threads> <window> <max output> <turns.json>");
    process.exit(2);
}
const threads = Number(threadsArg);
const turns = JSON.parse(readFileSync(turnsPath, "utf8"));
const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e9;

const loadStart = process.hrtime.bigint();
const llama = await getLlama({ gpu: false, logLevel: "error", maxThreads: threads });
const model = await llama.loadModel({ modelPath });
const context = await model.createContext({ contextSize: Number(windowArg), threads: { ideal: threads, min: threads } });
const session = new LlamaChatSession({ contextSequence: context.getSequence() });
// Loading (which maps and reads the weights in) comes before the first turn's clock starts.
console.log(JSON.stringify({ load: seconds(loadStart) }));

for (const [index, turn] of turns.entries()) {
    const history = [{ type: "system", text: turn.system }];
    for (const item of turn.history) {
        history.push(item.role === "user" ? { type: "user", text: item.text } : { type: "model", response: [item.text] });
    }
    session.setChatHistory(history);
    const message = turn.extra ? `${turn.extra}\n\n${turn.content}` : turn.content;
    let firstText;
    const start = process.hrtime.bigint();
    await session.prompt(message, {
        maxTokens: Number(maxOutputArg), temperature: 0.7, topK: 64, topP: 0.95, seed: 0,
        onTextChunk: (chunk) => { if (firstText === undefined && chunk.length > 0) firstText = seconds(start); },
    });
    const total = seconds(start);
    console.log(JSON.stringify({ turn: index + 1, firstText: firstText ?? total, total }));
}
await context.dispose();
await model.dispose();
process.exit(0);
