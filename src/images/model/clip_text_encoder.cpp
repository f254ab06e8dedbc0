#include "images/clip_text_encoder.h"

#include <nlohmann/json.hpp>

#include "images/image_pipeline_error.h"
#include "model_json.h"

namespace velmora::images {
// Every size is bounded so a hostile config cannot ask for absurd allocations before a tensor's
// shape check refuses it.
ClipTextConfig ClipTextConfig::fromJSON(const std::string& text) {
    const auto json = parseModelJSON(text, "text_encoder/config.json");
    ClipTextConfig config;
    try {
        config.hiddenSize = json.value("hidden_size", config.hiddenSize);
        config.intermediateSize = json.value("intermediate_size", config.intermediateSize);
        config.heads = json.value("num_attention_heads", config.heads);
        config.layers = json.value("num_hidden_layers", config.layers);
        config.positions = json.value("max_position_embeddings", config.positions);
        config.vocabulary = json.value("vocab_size", config.vocabulary);
        config.layerNormEps = json.value("layer_norm_eps", config.layerNormEps);
        const std::string act = json.value("hidden_act", std::string("quick_gelu"));
        if (act != "quick_gelu" && act != "gelu") throwDamaged("text_encoder/config.json", "the activation " + act + " is not supported");
        config.quickGelu = act == "quick_gelu";
    } catch (const nlohmann::json::exception&) {
        throwDamaged("text_encoder/config.json", "a value has the wrong type");
    }
    const auto bounded = [](std::size_t v, std::size_t most) { return v >= 1 && v <= most; };
    if (!bounded(config.hiddenSize, 8192) || !bounded(config.intermediateSize, 32768) || !bounded(config.heads, 128) ||
        config.hiddenSize % config.heads != 0 || !bounded(config.layers, 128) || !bounded(config.positions, 4096) ||
        !bounded(config.vocabulary, 1u << 20) || config.positions < 77)
        throwDamaged("text_encoder/config.json", "its sizes are out of range");
    return config;
}

template <class T>
ClipTextEncoder<T>::ClipTextEncoder(const ClipTextConfig& config, const SafetensorsFile& file) : config_(config) {
    const auto d = std::int64_t(config.hiddenSize);
    const std::string root = "text_model.";
    tokenEmbedding_ = nn::tensor<T>(file, root + "embeddings.token_embedding.weight", {std::int64_t(config.vocabulary), d});
    positionEmbedding_ = nn::tensor<T>(file, root + "embeddings.position_embedding.weight", {std::int64_t(config.positions), d});
    for (std::size_t i = 0; i < config.layers; ++i) {
        layers_.emplace_back().load(file, root + "encoder.layers." + std::to_string(i) + ".", config.hiddenSize,
                                    config.intermediateSize, config.layerNormEps);
    }
    finalNorm_.load(file, root + "final_layer_norm", config.hiddenSize, 1, config.layerNormEps);
}

template <class T>
std::vector<T> ClipTextEncoder<T>::encode(std::span<const std::int32_t> ids) const {
    const std::size_t n = ids.size(), d = config_.hiddenSize;
    if (n == 0 || n > config_.positions)
        throw ImagePipelineError(ImagePipelineError::Kind::invalidRequest, "The prompt has too many tokens.");
    nn::Array<T> x(n * d);
    for (std::size_t t = 0; t < n; ++t) {
        const auto id = std::size_t(ids[t]);
        if (ids[t] < 0 || id >= config_.vocabulary)
            throw ImagePipelineError(ImagePipelineError::Kind::damagedFile,
                                     "The image model file tokenizer/vocab.json is damaged: a token id is past the "
                                     "text encoder's vocabulary.");
        for (std::size_t c = 0; c < d; ++c) x[t * d + c] = tokenEmbedding_[id * d + c] + positionEmbedding_[t * d + c];
    }
    for (const auto& layer : layers_) layer.forward(x, n, config_.heads, true, config_.quickGelu);
    const auto y = finalNorm_.layerNorm(x, n);
    return std::vector<T>(y.begin(), y.end());
}

template class ClipTextEncoder<float>;
template class ClipTextEncoder<double>;

}  // namespace velmora::images
