// lm-run: runs one prompt through a GGUF model on the CPU, as a chat turn or as plain text.
#include <algorithm>
#include <atomic>
#include <new>
#include <iostream>
#include <nlohmann/json.hpp>

#include "lm/inference_session.h"
#include "lm/runtime.h"
#include "lm_run_options.h"

namespace {

using namespace velmora;

struct Outcome {
    std::vector<lm::TokenId> prompt;
    lm::GenerationResult generated;
};

// The prompt as a chat turn in the model's own format, or as plain text after the BOS.
std::vector<lm::TokenId> promptIds(const lm::Engine& engine, const lm_run::Options& o) {
    const lm::Tokenizer& tokenizer = engine.tokenizer();
    if (!o.raw) return lm::encodeChat(tokenizer, engine.chatFormat(), {{lm::ChatRole::user, o.prompt, ""}}, true);
    std::vector<lm::TokenId> prompt;
    if (tokenizer.addsBos() && tokenizer.bos()) prompt.push_back(*tokenizer.bos());
    const auto text = tokenizer.encode(o.prompt, false);
    prompt.insert(prompt.end(), text.begin(), text.end());
    return prompt;
}

Outcome run(const std::shared_ptr<lm::Engine>& engine, const lm_run::Options& o,
            const std::function<void(std::string_view)>& onChunk) {
    Outcome outcome;
    outcome.prompt = promptIds(*engine, o);
    lm::InferenceSession session(engine->transformer(), static_cast<std::size_t>(engine->settings().maxNumTokens));
    lm::Sampler sampler({o.topK, o.topP, o.temperature, o.seed});
    const std::atomic<bool> never{false};
    outcome.generated = session.generate(outcome.prompt, engine->tokenizer(), sampler, o.maxTokens, never, onChunk);
    return outcome;
}

// One line on standard error, whatever the message holds.
int fail(std::string_view message) {
    std::string line(message);
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::cerr << "lm-run: " << line << "\n";
    return 1;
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
        const Outcome outcome = run(engine, options, onChunk);
        if (options.json) {
            nlohmann::ordered_json json{{"prompt_tokens", outcome.prompt},
                                        {"output_tokens", outcome.generated.outputIds},
                                        {"prompt_token_count", outcome.prompt.size()},
                                        {"output_token_count", outcome.generated.outputIds.size()},
                                        {"text", outcome.generated.text}};
            std::cout << json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        } else {
            std::cout << "\n";
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return fail("There is not enough memory to run the model.");
    } catch (const std::exception& error) {
        return fail(error.what());
    } catch (...) {
        return fail("The run failed for an unknown reason.");
    }
}
