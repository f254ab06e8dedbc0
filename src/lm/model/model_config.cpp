#include "lm/model_config.h"

#include <cmath>
#include <utility>

#include "lm/error.h"

namespace velmora::lm {

namespace {

constexpr std::uint64_t kMaxDimension = std::uint64_t{1} << 20;

[[noreturn]] void malformed(const std::string& message) {
    throw LmError(ErrorFamily::engine, ErrorKind::malformed, "The model file is malformed: " + message + ".");
}

constexpr std::pair<std::string_view, ModelFamily> kFamilies[] = {
    {"llama", ModelFamily::llama},   {"qwen2", ModelFamily::qwen2},   {"qwen3", ModelFamily::qwen3},
    {"gemma", ModelFamily::gemma},   {"gemma2", ModelFamily::gemma2}, {"gemma3", ModelFamily::gemma3},
    {"phi3", ModelFamily::phi3},
};

ModelFamily familyOf(const std::string& architecture) {
    for (const auto& [name, family] : kFamilies) {
        if (architecture == name) return family;
    }
    throw LmError(ErrorFamily::engine, ErrorKind::unsupported,
                  "The model family \"" + architecture + "\" is not supported by this runtime.");
}

}  // namespace

bool runsArchitecture(std::string_view architecture) {
    for (const auto& [name, family] : kFamilies) {
        if (architecture == name) return true;
    }
    return false;
}

namespace {

class Reader {
public:
    Reader(const GgufFile& file, std::string prefix) : file_(file), prefix_(std::move(prefix)) {}

    std::size_t size(const std::string& key, std::optional<std::size_t> fallback = std::nullopt) const {
        const auto value = file_.unsignedValue(prefix_ + key);
        if (!value && !fallback) malformed("it has no " + prefix_ + key);
        const std::uint64_t result = value ? *value : *fallback;
        if (result > kMaxDimension) malformed(prefix_ + key + " is impossibly large");
        return static_cast<std::size_t>(result);
    }
    float real(const std::string& key, float fallback) const {
        const auto value = file_.realValue(prefix_ + key);
        if (value && !std::isfinite(*value)) malformed(prefix_ + key + " is not a finite number");
        return value ? static_cast<float>(*value) : fallback;
    }
    std::optional<std::string> text(const std::string& key) const { return file_.stringValue(prefix_ + key); }

private:
    const GgufFile& file_;
    std::string prefix_;
};

void readRopeScaling(const Reader& read, ModelConfig& config) {
    const std::string type = read.text("rope.scaling.type").value_or("none");
    const float factor = read.real("rope.scaling.factor", 0.0f);
    const float legacyLinear = read.real("rope.scale_linear", 0.0f);
    if (type == "linear" && factor > 0.0f) {
        config.ropeFreqScale = 1.0f / factor;
    } else if (type == "none" || type == "linear") {
        if (legacyLinear > 0.0f) config.ropeFreqScale = 1.0f / legacyLinear;
    } else if (type == "longrope" || type == "su") {
        // Per-dimension factors come as tensors; nothing to scale here.
    } else {
        throw LmError(ErrorFamily::engine, ErrorKind::unsupported,
                      "The rope scaling \"" + type + "\" of this model is not supported by this runtime.");
    }
}

void setFamilyTraits(const Reader& read, ModelConfig& config) {
    switch (config.family) {
        case ModelFamily::llama: config.ropeLayout = RopeLayout::adjacentPairs; break;
        case ModelFamily::qwen2:
        case ModelFamily::qwen3: break;
        case ModelFamily::phi3: break;
        case ModelFamily::gemma:
        case ModelFamily::gemma2:
        case ModelFamily::gemma3:
            config.scaleEmbeddings = true;
            config.activation = FeedForwardActivation::geluTanh;
            break;
    }
    if (config.family == ModelFamily::gemma2) {
        config.attentionSoftCap = read.real("attn_logit_softcapping", 50.0f);
        config.finalSoftCap = read.real("final_logit_softcapping", 30.0f);
        config.slidingWindow = read.size("attention.sliding_window", 4096);
        for (std::size_t l = 0; l < config.layers; ++l) config.slidingLayers[l] = l % 2 == 0;
    }
    if (config.family == ModelFamily::gemma3) {
        config.slidingWindow = read.size("attention.sliding_window", 512);
        const std::size_t pattern = read.size("attention.sliding_window_pattern", 6);
        for (std::size_t l = 0; l < config.layers; ++l) config.slidingLayers[l] = pattern == 0 || (l + 1) % pattern != 0;
        config.ropeBaseLocal = read.real("rope.freq_base_swa", 10000.0f);
        config.ropeFreqScaleLocal = 1.0f;
    }
}

}  // namespace

ModelConfig readModelConfig(const GgufFile& file, std::int64_t contextTokens) {
    const auto architecture = file.stringValue("general.architecture");
    if (!architecture) malformed("it has no general.architecture");
    ModelConfig config;
    config.architecture = *architecture;
    config.family = familyOf(config.architecture);
    const Reader read(file, config.architecture + ".");

    config.embedding = read.size("embedding_length");
    config.layers = read.size("block_count");
    config.feedForward = read.size("feed_forward_length");
    config.heads = read.size("attention.head_count");
    config.kvHeads = read.size("attention.head_count_kv", config.heads);
    if (config.embedding == 0 || config.layers == 0 || config.feedForward == 0 || config.heads == 0 ||
        config.kvHeads == 0 || config.heads % config.kvHeads != 0 || config.layers > 4096) {
        malformed("its attention or layer sizes are inconsistent");
    }
    config.headDim = read.size("attention.key_length", config.embedding / config.heads);
    config.valueDim = read.size("attention.value_length", config.headDim);
    if (config.headDim == 0 || config.valueDim == 0 || config.heads * config.headDim > kMaxDimension) {
        malformed("its head sizes are impossible");
    }
    config.trainedContext = read.size("context_length", 0);
    const bool gemmaLike = config.family == ModelFamily::gemma || config.family == ModelFamily::gemma2 ||
                           config.family == ModelFamily::gemma3;
    config.normEpsilon = read.real("attention.layer_norm_rms_epsilon", gemmaLike ? 1e-6f : 1e-5f);

    config.ropeDims = read.size("rope.dimension_count", config.headDim);
    if (config.ropeDims == 0 || config.ropeDims % 2 != 0 || config.ropeDims > config.headDim) {
        malformed("its rope dimension count does not fit its heads");
    }
    config.ropeBase = read.real("rope.freq_base", 10000.0f);
    config.ropeMagnitude = read.real("rope.scaling.attn_factor", 1.0f);
    readRopeScaling(read, config);
    if (config.ropeBase <= 0.0f || config.ropeFreqScale <= 0.0f) malformed("its rope parameters are not positive");
    config.ropeBaseLocal = config.ropeBase;
    config.ropeFreqScaleLocal = config.ropeFreqScale;

    const auto* embeddings = file.findTensor("token_embd.weight");
    if (embeddings == nullptr) malformed("it has no tensor token_embd.weight");
    if (embeddings->dims.size() != 2 || embeddings->dims[0] != config.embedding) {
        malformed("tensor token_embd.weight does not match the embedding length");
    }
    config.vocabulary = static_cast<std::size_t>(embeddings->dims[1]);

    config.slidingLayers.assign(config.layers, false);
    if (config.family == ModelFamily::phi3) {
        // Long rope factors apply when the run's context goes beyond the one the model was first trained on.
        const std::size_t original = read.size("rope.scaling.original_context_length", config.trainedContext);
        config.useLongRopeFactors = contextTokens > 0 && static_cast<std::size_t>(contextTokens) > original;
    }
    setFamilyTraits(read, config);

    // The query is scaled before the product with the keys; the largest Gemma models use the model width.
    float queryScale = 1.0f / std::sqrt(static_cast<float>(config.headDim));
    if ((config.family == ModelFamily::gemma2 && config.layers == 46) ||
        (config.family == ModelFamily::gemma3 && config.layers == 62)) {
        queryScale = 1.0f / std::sqrt(static_cast<float>(config.embedding / config.heads));
    }
    config.attentionScale = read.real("attention.scale", queryScale);
    return config;
}

}  // namespace velmora::lm
