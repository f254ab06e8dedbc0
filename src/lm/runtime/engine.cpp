#include <future>

#include "lm/gguf_file.h"
#include "lm/gguf_vocabulary.h"
#include "lm/inference_session.h"
#include "lm/runtime.h"
#include "lm/transformer.h"
#include "lm/vision_encoder.h"
#include "lm/working_set.h"

namespace velmora::lm {

namespace {

constexpr std::int64_t kMaxContextTokens = std::int64_t{1} << 20;

[[noreturn]] void unsupported(const std::string& message) {
    throw LmError(ErrorFamily::engine, ErrorKind::unsupported, message);
}

}  // namespace

struct Engine::Loaded {
    GgufFile file;
    Transformer transformer;
    std::optional<Tokenizer> tokenizer;   // set once its own thread has built it
    ChatFormat chatFormat{};
    std::optional<GgufFile> projectorFile;
    std::unique_ptr<vision::VisionEncoder> vision;   // declared after the file it reads
    WorkingSet workingSet;

    Loaded(GgufFile f, std::int64_t contextTokens, std::size_t threads)
        : file(std::move(f)), transformer(file, contextTokens, threads) {}
};

std::shared_ptr<Engine> Engine::create(EngineSettings settings) {
    auto invalid = [](const std::string& message) {
        throw LmError(ErrorFamily::configuration, ErrorKind::invalidArgument, message);
    };
    if (settings.modelPath.empty()) invalid("The engine settings name no model file.");
    if (settings.maxNumTokens < 2 || settings.maxNumTokens > kMaxContextTokens) {
        invalid("The context window of " + std::to_string(settings.maxNumTokens) + " tokens is out of range.");
    }
    if (settings.threads < 0) invalid("The thread count cannot be negative.");
    return std::shared_ptr<Engine>(new Engine(std::move(settings)));
}

Engine::Engine(EngineSettings settings) : settings_(std::move(settings)) {}
Engine::~Engine() = default;

void Engine::initialize() {
    std::lock_guard lock(mutex_);
    if (loaded_) return;
    try {
        load();
    } catch (const std::bad_alloc&) {
        throw LmError(ErrorFamily::engine, ErrorKind::resourceExhausted, "There is not enough memory to load this model.");
    }
}

void Engine::load() {
    if (settings_.backend == Backend::gpu) {
        unsupported("The GPU backend is not available on this computer; only the CPU backend can run models.");
    }
    auto file = settings_.modelDescriptor >= 0 ? GgufFile::open(settings_.modelDescriptor, settings_.modelPath)
                                               : GgufFile::open(settings_.modelPath);
    Vocabulary vocabulary = readVocabulary(file);
    const std::size_t tokens = vocabulary.tokens.size();
    // The tokenizer builds on a thread of its own while the weights are copied in (both take a while).
    auto building = std::async(std::launch::async, [vocabulary = std::move(vocabulary)]() mutable {
        return Tokenizer(std::move(vocabulary));
    });
    std::unique_ptr<Loaded> loaded;
    std::exception_ptr failed;
    try {
        loaded = std::make_unique<Loaded>(std::move(file), settings_.maxNumTokens, static_cast<std::size_t>(settings_.threads));
        if (tokens > loaded->transformer.config().vocabulary) {
            throw LmError(ErrorFamily::engine, ErrorKind::malformed,
                          "The model file is malformed: its vocabulary has more tokens than its embeddings.");
        }
        if (settings_.visionBackend) loadVision(*loaded);
        // Refused before the weights are copied and a conversation reserves its cache and buffers, so a
        // file cannot ask for more than there is.
        const auto contextTokens = static_cast<std::size_t>(settings_.maxNumTokens);
        loaded->workingSet = estimateWorkingSet(loaded->file, loaded->transformer.config(), contextTokens,
                                                InferenceSession::kDefaultPrefillChunk, loaded->transformer.threads());
        if (loaded->projectorFile) loaded->workingSet.vision = mappedWeightBytes(*loaded->projectorFile);
        requireWorkingSetFits(loaded->workingSet, contextTokens, physicalMemoryBytes());
        loaded->transformer.keepWeightsResident(loaded->file);
    } catch (...) {
        failed = std::current_exception();
    }
    // A broken vocabulary is reported first, as a fault of the model file being loaded.
    try {
        auto tokenizer = building.get();
        if (loaded) loaded->tokenizer.emplace(std::move(tokenizer));
    } catch (const LmError& error) {
        throw LmError(ErrorFamily::engine, error.kind(), error.what());
    }
    if (failed) std::rethrow_exception(failed);
    loaded->chatFormat = chatFormatFor(loaded->transformer.config().architecture, loaded->tokenizer->vocabulary());
    loaded_ = std::move(loaded);
}

// The image encoder lives in a projector file of its own beside the model; Gemma 4's and Gemma 3n's are read.
void Engine::loadVision(Loaded& loaded) const {
    if (*settings_.visionBackend == Backend::gpu) {
        unsupported("The GPU backend is not available on this computer; only the CPU backend can run models.");
    }
    const bool hasProjector = settings_.projectorDescriptor >= 0 || !settings_.projectorPath.empty();
    const ModelFamily family = loaded.transformer.config().family;
    if (!hasProjector || (family != ModelFamily::gemma4 && family != ModelFamily::gemma3n)) {
        unsupported("This model has no vision encoder, so it cannot read images.");
    }
    loaded.projectorFile.emplace(settings_.projectorDescriptor >= 0
                                     ? GgufFile::open(settings_.projectorDescriptor, settings_.projectorPath)
                                     : GgufFile::open(settings_.projectorPath));
    loaded.vision = std::make_unique<vision::VisionEncoder>(*loaded.projectorFile, static_cast<std::size_t>(settings_.threads));
    const auto kind = family == ModelFamily::gemma4 ? vision::ProjectorKind::gemma4 : vision::ProjectorKind::gemma3n;
    if (loaded.vision->config().kind != kind) {
        throw LmError(ErrorFamily::engine, ErrorKind::malformed,
                      "The projector file does not belong to this model: it is another model family's.");
    }
    const std::size_t width = loaded.vision->config().textEmbedding, expected = loaded.transformer.config().embedding;
    if (width != expected) {
        throw LmError(ErrorFamily::engine, ErrorKind::malformed,
                      "The projector file does not belong to this model: it makes embeddings of " + std::to_string(width) +
                          " values for a model of " + std::to_string(expected) + ".");
    }
}

const Engine::Loaded& Engine::loaded() const {
    std::lock_guard lock(mutex_);
    if (!loaded_) throw LmError(ErrorFamily::engine, ErrorKind::invalidArgument, "The engine has not been initialised.");
    return *loaded_;
}

void Engine::restartThreads() {
    std::lock_guard lock(mutex_);
    if (!loaded_) throw LmError(ErrorFamily::engine, ErrorKind::invalidArgument, "The engine has not been initialised.");
    loaded_->transformer.restartThreads();
}

std::string Engine::architecture() const { return loaded().transformer.config().architecture; }
const Transformer& Engine::transformer() const { return loaded().transformer; }
const Tokenizer& Engine::tokenizer() const { return *loaded().tokenizer; }
ChatFormat Engine::chatFormat() const { return loaded().chatFormat; }
const vision::VisionEncoder* Engine::visionEncoder() const { return loaded().vision.get(); }
const WorkingSet& Engine::workingSet() const { return loaded().workingSet; }

}  // namespace velmora::lm
