// lm-run: runs one prompt through a GGUF model on the CPU, as a chat turn or as plain text.
#include <atomic>
#include <iostream>
#include <nlohmann/json.hpp>

#include "lm/inference_session.h"
#include "lm/runtime.h"
#include "lm_run_options.h"

namespace {

using namespace velmora;

struct Outcome {
    std::int64_t promptTokens = 0;
    std::int64_t outputTokens = 0;
    std::string text;
};

Outcome runChat(const std::shared_ptr<lm::Engine>& engine, const lm_run::Options& o,
                const std::function<void(std::string_view)>& onChunk) {
    lm::ConversationSettings settings;
    settings.sampler = {o.topK, o.topP, o.temperature, o.seed};
    auto conversation = lm::Conversation::create(engine, settings);
    const auto reply = conversation->sendStreaming(lm::Message::fromText(lm::Role::user, o.prompt), {}, o.maxTokens, onChunk);
    const auto statistics = conversation->lastSendStatistics();
    return {statistics.promptTokens, statistics.outputTokens, reply.text()};
}

Outcome runRaw(const std::shared_ptr<lm::Engine>& engine, const lm_run::Options& o,
               const std::function<void(std::string_view)>& onChunk) {
    const lm::Tokenizer& tokenizer = engine->tokenizer();
    std::vector<lm::TokenId> prompt;
    if (tokenizer.addsBos() && tokenizer.bos()) prompt.push_back(*tokenizer.bos());
    const auto text = tokenizer.encode(o.prompt, false);
    prompt.insert(prompt.end(), text.begin(), text.end());
    lm::InferenceSession session(engine->transformer(), static_cast<std::size_t>(engine->settings().maxNumTokens));
    lm::Sampler sampler({o.topK, o.topP, o.temperature, o.seed});
    const std::atomic<bool> never{false};
    const auto result = session.generate(prompt, tokenizer, sampler, o.maxTokens, never, onChunk);
    return {result.promptTokens, result.outputTokens, result.text};
}

}  // namespace

int main(int argc, char** argv) {
    lm_run::Options options;
    try {
        options = lm_run::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "lm-run: " << error.what() << "\n" << lm_run::kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << lm_run::kUsage;
        return 0;
    }
    try {
        lm::EngineSettings settings;
        settings.modelPath = options.model;
        settings.threads = options.threads;
        auto engine = lm::Engine::create(settings);
        engine->initialize();
        std::function<void(std::string_view)> onChunk;
        if (!options.json) onChunk = [](std::string_view chunk) { std::cout << chunk << std::flush; };
        const Outcome outcome = options.raw ? runRaw(engine, options, onChunk) : runChat(engine, options, onChunk);
        if (options.json) {
            nlohmann::ordered_json json{{"prompt_tokens", outcome.promptTokens},
                                        {"output_tokens", outcome.outputTokens},
                                        {"text", outcome.text}};
            std::cout << json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        } else {
            std::cout << "\n";
        }
        return 0;
    } catch (const lm::LmError& error) {
        std::cerr << "lm-run: " << error.what() << "\n";
        return 1;
    }
}
