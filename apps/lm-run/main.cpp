// lm-run: runs one prompt through a GGUF model on the CPU, as a chat turn or as plain text.
#include <algorithm>
#include <atomic>
#include <new>
#include <iostream>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "lm/inference_session.h"
#include "lm/runtime.h"
#include "lm/vision_encoder.h"
#include "lm/vision_image.h"
#include "lm_run_options.h"

namespace {

using namespace velmora;

struct Outcome {
    std::vector<lm::TokenId> prompt;
    lm::GenerationResult generated;
};

// The model's projector: the one named, else the only mmproj file in the model's folder.
std::string projectorFor(const lm_run::Options& o) {
    if (!o.projector.empty()) return o.projector;
    std::vector<std::filesystem::path> found;
    std::error_code error;
    const auto folder = std::filesystem::absolute(o.model, error).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("mmproj") && entry.path().extension() == ".gguf") found.push_back(entry.path());
    }
    if (found.size() != 1) throw std::invalid_argument("--image needs --projector FILE (no single mmproj*.gguf beside the model)");
    return found.front().string();
}

// The prompt as a chat turn in the model's own format (with the image's rows, when there is one), or
// as plain text after the BOS.
std::vector<lm::TokenId> promptIds(const lm::Engine& engine, const lm_run::Options& o,
                                   const lm::vision::ImageEmbeddings* image, std::vector<lm::PromptEmbeddings>& embedded) {
    const lm::Tokenizer& tokenizer = engine.tokenizer();
    if (!o.raw) {
        lm::ChatTurn turn{lm::ChatRole::user, o.prompt, "", {}};
        if (image) turn.imageTokens.push_back(image->tokens);
        std::vector<std::size_t> positions;
        auto ids = lm::encodeChat(tokenizer, engine.chatFormat(), {turn}, true, positions);
        if (image) {
            const bool bothWays = lm::vision::imageSeenBothWays(engine.visionEncoder()->config());
            embedded.push_back({positions.at(0), image->tokens, image->values, 1, bothWays});
        }
        return ids;
    }
    std::vector<lm::TokenId> prompt;
    if (tokenizer.addsBos() && tokenizer.bos()) prompt.push_back(*tokenizer.bos());
    const auto text = tokenizer.encode(o.prompt, false);
    prompt.insert(prompt.end(), text.begin(), text.end());
    return prompt;
}

Outcome run(const std::shared_ptr<lm::Engine>& engine, const lm_run::Options& o,
            const std::function<void(std::string_view)>& onChunk) {
    Outcome outcome;
    std::optional<lm::vision::ImageEmbeddings> image;
    if (!o.image.empty()) image = engine->visionEncoder()->encode(lm::vision::decodeImageFile(o.image), o.imageTokens);
    std::vector<lm::PromptEmbeddings> embedded;
    outcome.prompt = promptIds(*engine, o, image ? &*image : nullptr, embedded);
    lm::InferenceSession session(engine->transformer(), static_cast<std::size_t>(engine->settings().maxNumTokens));
    lm::Sampler sampler({o.topK, o.topP, o.temperature, o.seed});
    const std::atomic<bool> never{false};
    outcome.generated = session.generate(outcome.prompt, engine->tokenizer(), sampler, o.maxTokens, never, onChunk, embedded);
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
        if (!options.image.empty()) {
            settings.visionBackend = lm::Backend::cpu;
            settings.projectorPath = projectorFor(options);
        }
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
