#include "lm/model_config.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "lm/error.h"
#include "model/model_bounds.h"

namespace velmora::lm {

namespace {

constexpr std::uint64_t kMaxDimension = std::uint64_t{1} << 20;

[[noreturn]] void malformed(const std::string& message) {
    throw LmError(ErrorFamily::engine, ErrorKind::malformed, "The model file is malformed: " + message + ".");
}

[[noreturn]] void unsupported(const std::string& message) {
    throw LmError(ErrorFamily::engine, ErrorKind::unsupported, message);
}

constexpr std::pair<std::string_view, ModelFamily> kFamilies[] = {
    {"llama", ModelFamily::llama},     {"qwen2", ModelFamily::qwen2},   {"qwen3", ModelFamily::qwen3},
    {"gemma", ModelFamily::gemma},     {"gemma2", ModelFamily::gemma2}, {"gemma3", ModelFamily::gemma3},
    {"gemma3n", ModelFamily::gemma3n}, {"gemma4", ModelFamily::gemma4}, {"phi3", ModelFamily::phi3},
    {"lfm2", ModelFamily::lfm2},
};

ModelFamily familyOf(const std::string& architecture) {
    for (const auto& [name, family] : kFamilies) {
        if (architecture == name) return family;
    }
    unsupported("The model family \"" + architecture + "\" is not supported by this runtime.");
}

bool isGemma(ModelFamily family) {
    return family == ModelFamily::gemma || family == ModelFamily::gemma2 || family == ModelFamily::gemma3 ||
           family == ModelFamily::gemma3n || family == ModelFamily::gemma4;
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
        return checked(key, value ? *value : *fallback);
    }
    // A size given once for every layer, or as an array with one value per layer.
    std::vector<std::size_t> sizes(const std::string& key, std::size_t layers, std::optional<std::size_t> fallback) const {
        const GgufValue* value = file_.find(prefix_ + key);
        if (value == nullptr || value->type != GgufValueType::array) return std::vector<std::size_t>(layers, size(key, fallback));
        const auto items = file_.integerArray(prefix_ + key).value_or(std::vector<std::int64_t>{});
        if (items.size() != layers) malformed(prefix_ + key + " does not give one value per layer");
        std::vector<std::size_t> result;
        for (const std::int64_t item : items) {
            if (item < 0) malformed(prefix_ + key + " holds a negative size");
            result.push_back(checked(key, static_cast<std::uint64_t>(item)));
        }
        return result;
    }
    // One flag per layer, stored as booleans or integers.
    std::optional<std::vector<bool>> flags(const std::string& key, std::size_t layers) const {
        const GgufValue* value = file_.find(prefix_ + key);
        if (value == nullptr || value->type != GgufValueType::array) return std::nullopt;
        const auto& items = std::get<std::vector<GgufValue>>(value->value);
        if (items.size() != layers) malformed(prefix_ + key + " does not give one value per layer");
        std::vector<bool> result;
        for (const GgufValue& item : items) {
            if (const auto* b = std::get_if<bool>(&item.value)) result.push_back(*b);
            else if (const auto* u = std::get_if<std::uint64_t>(&item.value)) result.push_back(*u != 0);
            else if (const auto* i = std::get_if<std::int64_t>(&item.value)) result.push_back(*i != 0);
            else malformed(prefix_ + key + " is not a list of flags");
        }
        return result;
    }
    float real(const std::string& key, float fallback) const {
        const auto value = file_.realValue(prefix_ + key);
        if (value && !std::isfinite(*value)) malformed(prefix_ + key + " is not a finite number");
        return value ? static_cast<float>(*value) : fallback;
    }
    bool has(const std::string& key) const { return file_.find(prefix_ + key) != nullptr; }
    std::optional<std::string> text(const std::string& key) const { return file_.stringValue(prefix_ + key); }

private:
    std::size_t checked(const std::string& key, std::uint64_t value) const {
        if (value > kMaxDimension) malformed(prefix_ + key + " is impossibly large");
        return static_cast<std::size_t>(value);
    }
    const GgufFile& file_;
    std::string prefix_;
};

void readRopeScaling(const Reader& read, ModelConfig& config) {
    const std::string type = read.text("rope.scaling.type").value_or("none");
    const float factor = read.real("rope.scaling.factor", 0.0f);
    const float legacyLinear = read.real("rope.scale_linear", 0.0f);
    if (factor < 0.0f || legacyLinear < 0.0f) malformed("its rope scaling factor is negative");
    if (type == "linear" && factor > 0.0f) {
        config.ropeFreqScale = 1.0f / factor;
    } else if (type == "none" || type == "linear") {
        if (legacyLinear > 0.0f) config.ropeFreqScale = 1.0f / legacyLinear;
    } else if (type == "yarn") {
        if (factor > 0.0f) config.ropeFreqScale = 1.0f / factor;
        if (factor > 1.0f) {
            // The range of pairs between extrapolation and interpolation, from the trained context.
            const auto original = static_cast<double>(read.size("rope.scaling.original_context_length",
                                                                std::max<std::size_t>(config.trainedContext, 1)));
            const double dims = static_cast<double>(config.ropeDims), base = config.ropeBase;
            const auto pairAt = [&](double rotations) {
                return dims * std::log(original / (rotations * 2.0 * std::numbers::pi)) / (2.0 * std::log(base));
            };
            const double fast = read.real("rope.scaling.yarn_beta_fast", 32.0f);
            const double slow = read.real("rope.scaling.yarn_beta_slow", 1.0f);
            config.yarn.enabled = true;
            config.yarn.low = static_cast<float>(std::max(0.0, std::floor(pairAt(fast))));
            config.yarn.high = static_cast<float>(std::min(dims - 1.0, std::ceil(pairAt(slow))));
            // Attention grows sharper with the stretch; the logit multiplier, where given, tempers it.
            const auto sharpening = [&](double m) { return 1.0 + 0.1 * m * std::log(static_cast<double>(factor)); };
            const double logMultiplier = read.real("rope.scaling.yarn_log_multiplier", 0.0f);
            config.ropeMagnitude *= static_cast<float>(logMultiplier != 0.0 ? sharpening(1.0) / sharpening(logMultiplier)
                                                                            : sharpening(1.0));
        }
    } else if (type == "longrope" || type == "su") {
        // Per-dimension factors come as tensors; nothing to scale here.
    } else {
        unsupported("The rope scaling \"" + type + "\" of this model is not supported by this runtime.");
    }
}

// Gemma 3n and 4: the tail layers read the keys and values of the last earlier layer of their kind.
void shareTailCaches(ModelConfig& config, std::size_t sharedLayers) {
    if (sharedLayers == 0) return;
    if (sharedLayers + 2 > config.layers) malformed("it shares the caches of more layers than it has");
    const std::size_t firstShared = config.layers - sharedLayers;
    for (std::size_t l = firstShared; l < config.layers; ++l) {
        LayerShape& shape = config.layerShapes[l];
        for (std::size_t source = firstShared; source-- > 0;) {
            const LayerShape& candidate = config.layerShapes[source];
            if (candidate.sliding != shape.sliding) continue;
            if (candidate.kvHeads != shape.kvHeads || candidate.headDim != shape.headDim ||
                candidate.valueDim != shape.valueDim) {
                malformed("a layer sharing a cache differs from its source in shape");
            }
            shape.kvSource = source;
            break;
        }
        if (shape.kvSource == l) malformed("a layer sharing a cache has no earlier layer of its kind");
    }
}

// Returns how many tail layers read the caches of earlier ones.
std::size_t setFamilyTraits(const Reader& read, ModelConfig& config) {
    std::size_t sharedLayers = 0;
    switch (config.family) {
        case ModelFamily::llama: config.ropeLayout = RopeLayout::adjacentPairs; break;
        case ModelFamily::qwen2:
        case ModelFamily::qwen3:
        case ModelFamily::phi3:
        case ModelFamily::lfm2: break;
        case ModelFamily::gemma:
        case ModelFamily::gemma2:
        case ModelFamily::gemma3:
        case ModelFamily::gemma3n:
        case ModelFamily::gemma4:
            config.scaleEmbeddings = true;
            config.activation = FeedForwardActivation::geluTanh;
            break;
    }
    const std::size_t layers = config.layers;
    if (config.family == ModelFamily::gemma2) {
        config.attentionSoftCap = read.real("attn_logit_softcapping", 50.0f);
        config.finalSoftCap = read.real("final_logit_softcapping", 30.0f);
        config.slidingWindow = read.size("attention.sliding_window", 4096);
        for (std::size_t l = 0; l < layers; ++l) config.slidingLayers[l] = l % 2 == 0;
    }
    if (config.family == ModelFamily::gemma3 || config.family == ModelFamily::gemma3n ||
        config.family == ModelFamily::gemma4) {
        const bool gemma3 = config.family == ModelFamily::gemma3;
        config.slidingWindow = read.size("attention.sliding_window", gemma3 ? 512 : std::optional<std::size_t>{});
        if (const auto pattern = read.flags("attention.sliding_window_pattern", layers)) {
            config.slidingLayers = *pattern;
        } else if (config.family == ModelFamily::gemma4) {
            malformed("it has no per-layer " + config.architecture + ".attention.sliding_window_pattern");
        } else {
            // Every n-th layer is global.
            const std::size_t every = read.size("attention.sliding_window_pattern", gemma3 ? 6 : 5);
            for (std::size_t l = 0; l < layers; ++l) config.slidingLayers[l] = every == 0 || (l + 1) % every != 0;
        }
        config.ropeBaseLocal = read.real("rope.freq_base_swa", 10000.0f);
        config.ropeFreqScaleLocal = 1.0f;
    }
    if (config.family == ModelFamily::gemma3n || config.family == ModelFamily::gemma4) {
        config.valueNorm = true;
        config.attentionScale = 1.0f;   // the q/k norms take the place of the usual 1/sqrt(d)
        config.finalSoftCap = read.real("final_logit_softcapping", config.family == ModelFamily::gemma3n ? 30.0f : 0.0f);
    }
    if (config.family == ModelFamily::gemma3n) {
        config.perLayerEmbedding = read.size("embedding_length_per_layer_input", 256);
        config.altupStreams = read.size("altup.num_inputs", 4);
        config.altupActive = read.size("altup.active_idx", 0);
        if (config.altupStreams < 2 || config.altupStreams > 16 || config.altupActive >= config.altupStreams) {
            malformed("its residual streams are inconsistent");
        }
        config.sparseLayers = std::min<std::size_t>(layers, 10);
        config.sparsityMultiplier = 1.6448533535003662f;   // the normal distribution's 95th percentile
        const std::size_t ownCaches = 20;
        sharedLayers = read.size("attention.shared_kv_layers", layers > ownCaches ? layers - ownCaches : 0);
    }
    if (config.family == ModelFamily::gemma4) {
        if (read.size("expert_count", 0) > 0) {
            unsupported("The mixture-of-experts build of Gemma 4 (\"gemma4\" with experts) is not supported by this runtime.");
        }
        config.perLayerEmbedding = read.size("embedding_length_per_layer_input", 0);
        sharedLayers = read.size("attention.shared_kv_layers", 0);
    }
    if (config.family == ModelFamily::lfm2) {
        config.convKernel = read.size("shortconv.l_cache");
        if (config.convKernel < 2 || config.convKernel > 64) malformed("its convolution length is impossible");
    }
    return sharedLayers;
}

// Per-layer sizes: head counts and feed-forward widths may be arrays; sliding layers may have their
// own head and rope sizes.
void readLayerShapes(const Reader& read, ModelConfig& config) {
    const std::size_t layers = config.layers;
    const auto heads = read.sizes("attention.head_count", layers, std::nullopt);
    const auto kvHeads = read.has("attention.head_count_kv") ? read.sizes("attention.head_count_kv", layers, std::nullopt)
                                                              : heads;
    const auto feedForward = read.sizes("feed_forward_length", layers, std::nullopt);
    const std::size_t firstHeads = heads[0];
    if (firstHeads == 0) malformed("its attention or layer sizes are inconsistent");
    if (!read.has("attention.key_length") && config.embedding % firstHeads != 0) {
        malformed("its head count does not divide its embedding length");
    }
    const std::size_t headDim = read.size("attention.key_length", config.embedding / firstHeads);
    const std::size_t valueDim = read.size("attention.value_length", headDim);
    const std::size_t headDimLocal = read.size("attention.key_length_swa", headDim);
    const std::size_t valueDimLocal = read.size("attention.value_length_swa", valueDim);
    config.ropeDims = read.size("rope.dimension_count", headDim);
    config.ropeDimsLocal = read.size("rope.dimension_count_swa", config.ropeDims);

    config.layerShapes.assign(layers, {});
    for (std::size_t l = 0; l < layers; ++l) {
        LayerShape& s = config.layerShapes[l];
        s.sliding = config.isSliding(l);
        s.heads = heads[l];
        s.kvHeads = kvHeads[l];
        s.headDim = s.sliding ? headDimLocal : headDim;
        s.valueDim = s.sliding ? valueDimLocal : valueDim;
        s.ropeDims = s.sliding ? config.ropeDimsLocal : config.ropeDims;
        s.feedForward = feedForward[l];
        s.kvSource = l;
    }
}

void checkLayerShapes(ModelConfig& config) {
    for (std::size_t l = 0; l < config.layers; ++l) {
        const LayerShape& s = config.layerShapes[l];
        if (s.feedForward == 0) malformed("a layer has no feed-forward width");
        if (s.attends()) {
            if (s.heads == 0 || s.heads % s.kvHeads != 0) malformed("its attention or layer sizes are inconsistent");
            if (s.headDim == 0 || s.valueDim == 0 || s.heads * std::max(s.headDim, s.valueDim) > kMaxDimension) {
                malformed("its head sizes are impossible");
            }
            if (s.ropeDims == 0 || s.ropeDims % 2 != 0 || s.ropeDims > s.headDim) {
                malformed("its rope dimension count does not fit its heads");
            }
        } else if (config.family != ModelFamily::lfm2) {
            malformed("its attention or layer sizes are inconsistent");
        }
        config.heads = std::max(config.heads, s.heads);
        config.kvHeads = std::max(config.kvHeads, s.kvHeads);
        config.headDim = std::max(config.headDim, s.headDim);
        config.valueDim = std::max(config.valueDim, s.valueDim);
        config.feedForward = std::max(config.feedForward, s.feedForward);
    }
    if (config.kvHeads == 0) malformed("it has no attention layer");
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
    if (config.embedding == 0 || config.layers == 0 || config.layers > 4096) {
        malformed("its attention or layer sizes are inconsistent");
    }
    config.trainedContext = read.size("context_length", 0);
    config.normEpsilon = read.real("attention.layer_norm_rms_epsilon", isGemma(config.family) ? 1e-6f : 1e-5f);
    if (!(config.normEpsilon > 0.0f)) malformed("its norm epsilon is not positive");

    config.slidingLayers.assign(config.layers, false);
    const std::size_t sharedLayers = setFamilyTraits(read, config);
    if (read.size("expert_count", 0) > 0) {
        unsupported("The mixture-of-experts build of \"" + config.architecture + "\" is not supported by this runtime.");
    }
    if (config.slidingWindow == 0 &&
        std::find(config.slidingLayers.begin(), config.slidingLayers.end(), true) != config.slidingLayers.end()) {
        malformed("its sliding window is empty");
    }
    readLayerShapes(read, config);
    checkLayerShapes(config);
    shareTailCaches(config, sharedLayers);

    config.ropeBase = read.real("rope.freq_base", 10000.0f);
    config.ropeMagnitude = read.real("rope.scaling.attn_factor", 1.0f);
    readRopeScaling(read, config);
    if (!(config.ropeBase > 0.0f) || !(config.ropeFreqScale > 0.0f) || !(config.ropeBaseLocal > 0.0f) ||
        !(config.ropeMagnitude > 0.0f)) {
        malformed("its rope parameters are not positive");
    }
    if (!isGemma(config.family) || config.family == ModelFamily::gemma || config.family == ModelFamily::gemma2) {
        config.ropeBaseLocal = config.ropeBase;
        config.ropeFreqScaleLocal = config.ropeFreqScale;
    }

    const auto* embeddings = file.findTensor("token_embd.weight");
    if (embeddings == nullptr) malformed("it has no tensor token_embd.weight");
    if (embeddings->dims.size() != 2 || embeddings->dims[0] != config.embedding) {
        malformed("tensor token_embd.weight does not match the embedding length");
    }
    config.vocabulary = static_cast<std::size_t>(embeddings->dims[1]);

    if (config.family == ModelFamily::phi3) {
        // Long rope factors apply when the run's context goes beyond the one the model was first trained on.
        const std::size_t original = read.size("rope.scaling.original_context_length", config.trainedContext);
        config.useLongRopeFactors = contextTokens > 0 && static_cast<std::size_t>(contextTokens) > original;
    }

    if (config.family == ModelFamily::gemma3n) {
        const auto* laurel = file.findTensor("blk.0.laurel_l.weight");
        if (laurel == nullptr || laurel->dims.size() != 2 || laurel->dims[1] == 0 || laurel->dims[1] > kMaxDimension) {
            malformed("tensor blk.0.laurel_l.weight is missing or of an impossible rank");
        }
        config.laurelRank = static_cast<std::size_t>(laurel->dims[1]);
    }
    if (config.family != ModelFamily::gemma3n && config.family != ModelFamily::gemma4) {
        // The query is scaled before the product with the keys; the largest Gemma models use the model width.
        float queryScale = 1.0f / std::sqrt(static_cast<float>(config.headDim));
        if ((config.family == ModelFamily::gemma2 && config.layers == 46) ||
            (config.family == ModelFamily::gemma3 && config.layers == 62)) {
            queryScale = 1.0f / std::sqrt(static_cast<float>(config.embedding / config.heads));
        }
        config.attentionScale = read.real("attention.scale", queryScale);
    }
    checkFamilyBounds(config);
    return config;
}

}  // namespace velmora::lm
