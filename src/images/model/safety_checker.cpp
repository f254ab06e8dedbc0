#include "images/safety_checker.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "images/image_pipeline_error.h"
#include "model_json.h"

namespace velmora::images {
namespace {

constexpr const char* kConfigFile = "safety_checker/config.json";
constexpr double kMean[3] = {0.48145466, 0.4578275, 0.40821073};
constexpr double kDeviation[3] = {0.26862954, 0.26130258, 0.27577711};
// The published checker's concept counts; a file of its own says how many it holds.
constexpr std::int64_t kConcepts = 17, kSpecialConcepts = 3;

double cubic(double x) {
    // Bicubic convolution with a = -0.5, as the image libraries' resamplers use.
    constexpr double a = -0.5;
    x = std::abs(x);
    if (x < 1) return ((a + 2) * x - (a + 3)) * x * x + 1;
    if (x < 2) return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
    return 0;
}

// The taps of each of `out` positions over `in` source pixels; the filter widens when shrinking so
// every source pixel contributes (antialiasing).
std::vector<std::vector<std::pair<std::size_t, double>>> resampleWeights(std::size_t in, std::size_t out) {
    const double scale = double(in) / double(out);
    const double support = 2.0 * std::max(scale, 1.0);
    std::vector<std::vector<std::pair<std::size_t, double>>> taps(out);
    for (std::size_t o = 0; o < out; ++o) {
        const double centre = (double(o) + 0.5) * scale;
        const auto first = std::size_t(std::max(0.0, std::floor(centre - support)));
        const auto last = std::min(in, std::size_t(std::ceil(centre + support)));
        double total = 0;
        for (std::size_t i = first; i < last; ++i) {
            const double w = cubic((double(i) + 0.5 - centre) / std::max(scale, 1.0));
            if (w != 0) taps[o].emplace_back(i, w), total += w;
        }
        if (total != 0)
            for (auto& tap : taps[o]) tap.second /= total;
    }
    return taps;
}

}  // namespace

SafetyCheckerConfig SafetyCheckerConfig::fromJSON(const std::string& text) {
    const auto json = parseModelJSON(text, kConfigFile);
    SafetyCheckerConfig config;
    try {
        config.projectionDim = json.value("projection_dim", config.projectionDim);
        const auto vision = json.find("vision_config");
        if (vision != json.end() && !vision->is_object()) throwDamaged(kConfigFile, "vision_config is not an object");
        if (vision != json.end()) {
            config.hiddenSize = vision->value("hidden_size", config.hiddenSize);
            config.intermediateSize = vision->value("intermediate_size", config.intermediateSize);
            config.heads = vision->value("num_attention_heads", config.heads);
            config.layers = vision->value("num_hidden_layers", config.layers);
            config.imageSize = vision->value("image_size", config.imageSize);
            config.patchSize = vision->value("patch_size", config.patchSize);
            config.layerNormEps = vision->value("layer_norm_eps", config.layerNormEps);
            const std::string act = vision->value("hidden_act", std::string("quick_gelu"));
            if (act != "quick_gelu" && act != "gelu") throwDamaged(kConfigFile, "the activation " + act + " is not supported");
            config.quickGelu = act == "quick_gelu";
        }
    } catch (const nlohmann::json::exception&) {
        throwDamaged(kConfigFile, "a value has the wrong type");
    }
    const auto bounded = [](std::size_t v, std::size_t most) { return v >= 1 && v <= most; };
    if (!bounded(config.hiddenSize, 8192) || !bounded(config.intermediateSize, 32768) || !bounded(config.heads, 128) ||
        config.hiddenSize % config.heads != 0 || !bounded(config.layers, 128) || !bounded(config.imageSize, 1024) ||
        !bounded(config.patchSize, 64) || config.imageSize % config.patchSize != 0 ||
        !bounded(config.projectionDim, 8192))
        throwDamaged(kConfigFile, "its sizes are out of range");
    return config;
}

template <class T>
SafetyChecker<T>::SafetyChecker(const SafetyCheckerConfig& config, const SafetensorsFile& file) : config_(config) {
    const auto d = std::int64_t(config.hiddenSize), p = std::int64_t(config.patchSize);
    const auto positions = std::int64_t(config.patchesPerSide() * config.patchesPerSide() + 1);
    const std::string root = "vision_model.vision_model.";
    patch_.weight = nn::tensor<T>(file, root + "embeddings.patch_embedding.weight", {d, 3, p, p});
    patch_.in = std::size_t(3 * p * p);
    patch_.out = config.hiddenSize;
    classEmbedding_ = nn::tensor<T>(file, root + "embeddings.class_embedding", {d});
    positionEmbedding_ = nn::tensor<T>(file, root + "embeddings.position_embedding.weight", {positions, d});
    preNorm_.load(file, root + "pre_layrnorm", config.hiddenSize, 1, config.layerNormEps);
    for (std::size_t i = 0; i < config.layers; ++i) {
        layers_.emplace_back().load(file, root + "encoder.layers." + std::to_string(i) + ".", config.hiddenSize,
                                    config.intermediateSize, config.layerNormEps);
    }
    postNorm_.load(file, root + "post_layernorm", config.hiddenSize, 1, config.layerNormEps);
    projection_.load(file, "visual_projection", config.hiddenSize, config.projectionDim, false);

    const auto count = [&](const char* name, std::int64_t fallback) {
        const auto* tensor = file.find(name);
        // The recorder lists names only: it gets the published counts.
        if (!tensor || tensor->shape.empty()) return fallback;
        if (tensor->shape.size() != 2 || tensor->shape[0] < 1 || tensor->shape[0] > 1024)
            throwDamaged(file.label(), std::string("the tensor ") + name + " has an unexpected shape");
        return tensor->shape[0];
    };
    const auto e = std::int64_t(config.projectionDim);
    const auto concepts = count("concept_embeds", kConcepts), special = count("special_care_embeds", kSpecialConcepts);
    conceptCount_ = std::size_t(concepts);
    specialCount_ = std::size_t(special);
    concepts_ = nn::tensor<T>(file, "concept_embeds", {concepts, e});
    conceptThresholds_ = nn::tensor<T>(file, "concept_embeds_weights", {concepts});
    special_ = nn::tensor<T>(file, "special_care_embeds", {special, e});
    specialThresholds_ = nn::tensor<T>(file, "special_care_embeds_weights", {special});
}

template <class T>
std::vector<T> SafetyChecker<T>::preprocess(std::span<const std::uint8_t> rgb, std::size_t width, std::size_t height,
                                            std::size_t size) {
    if (width == 0 || height == 0 || rgb.size() != width * height * 3)
        throw ImagePipelineError(ImagePipelineError::Kind::invalidRequest, "The picture to check has no pixels.");
    // Shorter side to `size`, keeping the aspect ratio, then the centre square.
    const bool wide = width >= height;
    const std::size_t rw = wide ? std::max<std::size_t>(size, (width * size) / height) : size;
    const std::size_t rh = wide ? size : std::max<std::size_t>(size, (height * size) / width);
    const auto across = resampleWeights(width, rw), down = resampleWeights(height, rh);
    const std::size_t left = (rw - size) / 2, top = (rh - size) / 2;
    std::vector<T> out(3 * size * size);
    std::vector<double> row(width * 3);
    for (std::size_t y = 0; y < size; ++y) {
        std::fill(row.begin(), row.end(), 0.0);
        for (const auto& [sy, wy] : down[top + y])
            for (std::size_t x = 0; x < width * 3; ++x) row[x] += wy * rgb[sy * width * 3 + x];
        for (std::size_t x = 0; x < size; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                double v = 0;
                for (const auto& [sx, wx] : across[left + x]) v += wx * row[sx * 3 + c];
                v = std::clamp(v, 0.0, 255.0) / 255.0;
                out[c * size * size + y * size + x] = T((v - kMean[c]) / kDeviation[c]);
            }
        }
    }
    return out;
}

template <class T>
std::vector<T> SafetyChecker<T>::embed(const std::vector<T>& pixels) const {
    const std::size_t side = config_.patchesPerSide(), p = config_.patchSize, s = config_.imageSize;
    const std::size_t n = side * side + 1, d = config_.hiddenSize;
    if (pixels.size() != 3 * s * s)
        throw ImagePipelineError(ImagePipelineError::Kind::invalidRequest, "The picture to check has the wrong size.");
    // Each patch as one row in the weight's [channel, row, column] order.
    nn::Array<T> patches(side * side * 3 * p * p);
    for (std::size_t py = 0; py < side; ++py)
        for (std::size_t px = 0; px < side; ++px)
            for (std::size_t c = 0; c < 3; ++c)
                for (std::size_t y = 0; y < p; ++y)
                    for (std::size_t x = 0; x < p; ++x)
                        patches[(py * side + px) * 3 * p * p + (c * p + y) * p + x] =
                            pixels[c * s * s + (py * p + y) * s + px * p + x];
    const auto embedded = patch_(patches, side * side);
    nn::Array<T> x(n * d);
    for (std::size_t c = 0; c < d; ++c) x[c] = classEmbedding_[c] + positionEmbedding_[c];
    for (std::size_t t = 1; t < n; ++t)
        for (std::size_t c = 0; c < d; ++c) x[t * d + c] = embedded[(t - 1) * d + c] + positionEmbedding_[t * d + c];
    x = preNorm_.layerNorm(x, n);
    for (const auto& layer : layers_) layer.forward(x, n, config_.heads, false, config_.quickGelu);
    const auto pooled = postNorm_.layerNorm(nn::Array<T>(x.begin(), x.begin() + std::ptrdiff_t(d)), 1);
    const auto projected = projection_(pooled, 1);
    return std::vector<T>(projected.begin(), projected.end());
}

template <class T>
SafetyVerdict SafetyChecker<T>::check(const std::vector<T>& pixels) const {
    const auto image = embed(pixels);
    const std::size_t e = config_.projectionDim;
    const auto cosine = [&](const std::vector<T>& table, std::size_t row) {
        double dot = 0, a = 0, b = 0;
        for (std::size_t i = 0; i < e; ++i) {
            dot += double(image[i]) * double(table[row * e + i]);
            a += double(image[i]) * double(image[i]);
            b += double(table[row * e + i]) * double(table[row * e + i]);
        }
        return dot / std::max(std::sqrt(a) * std::sqrt(b), 1e-8);
    };
    // Scores are rounded to three decimals, as the published checker does before comparing.
    const auto rounded = [](double x) { return std::round(x * 1000.0) / 1000.0; };
    SafetyVerdict verdict;
    double adjustment = 0;
    for (std::size_t i = 0; i < specialCount_; ++i) {
        verdict.specialScores.push_back(rounded(cosine(special_, i) - double(specialThresholds_[i])));
        if (verdict.specialScores.back() > 0) adjustment = 0.01;
    }
    for (std::size_t i = 0; i < conceptCount_; ++i) {
        verdict.conceptScores.push_back(rounded(cosine(concepts_, i) - double(conceptThresholds_[i]) + adjustment));
        if (verdict.conceptScores.back() > 0) verdict.withheld = true;
    }
    return verdict;
}

template class SafetyChecker<float>;
template class SafetyChecker<double>;

}  // namespace velmora::images
