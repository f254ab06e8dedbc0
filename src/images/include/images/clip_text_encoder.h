#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "images/nn.h"

namespace velmora::images {

// text_encoder/config.json: the SD 1.x encoder uses quick GELU, the SD 2.x one exact GELU.
struct ClipTextConfig {
    std::size_t hiddenSize = 768, intermediateSize = 3072, heads = 12, layers = 12, positions = 77, vocabulary = 49408;
    bool quickGelu = true;
    double layerNormEps = 1e-5;

    static ClipTextConfig fromJSON(const std::string& text);
};

// The CLIP text transformer: token and position embeddings, pre-norm causal layers, final norm.
template <class T>
class ClipTextEncoder final {
public:
    ClipTextEncoder(const ClipTextConfig& config, const SafetensorsFile& weights);
    // ids (at most `positions` of them) -> [ids, hiddenSize]
    std::vector<T> encode(std::span<const std::int32_t> ids) const;
    const ClipTextConfig& config() const { return config_; }

private:
    ClipTextConfig config_;
    std::vector<T> tokenEmbedding_, positionEmbedding_;
    std::vector<nn::ClipLayer<T>> layers_;
    nn::Norm<T> finalNorm_;
};

}  // namespace velmora::images
