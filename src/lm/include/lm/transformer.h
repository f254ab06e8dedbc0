#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "lm/gguf_file.h"
#include "lm/kv_cache.h"
#include "lm/model_config.h"
#include "lm/model_weights.h"
#include "lm/ops.h"

namespace velmora::lm {

// Working buffers of one forward pass; one set per conversation, reused for every token.
struct Activations {
    explicit Activations(const ModelConfig& config, std::size_t capacity);
    std::vector<float> x, normed, attention, projected;
    std::vector<float> query, key, value;
    std::vector<float> scores;
    std::vector<float> gate, up;
    std::vector<float> logits;
    RopeAngles ropeGlobal, ropeLocal;
};

// A transformer of one of the supported families, its weights read in place from the file.
class Transformer final {
public:
    Transformer(const GgufFile& file, std::int64_t contextTokens);
    Transformer(const Transformer&) = delete;   // the ropes point into the weights
    Transformer& operator=(const Transformer&) = delete;

    const ModelConfig& config() const { return config_; }
    const ModelWeights& weights() const { return weights_; }

    // Runs one token at the cache's next position and returns the logits of the token after it.
    // Throws LmError(conversation, outOfRange) for a token beyond the vocabulary or a full cache.
    std::span<const float> forward(std::int32_t token, KvCache& cache, Activations& activations) const;

private:
    void attention(std::size_t layer, std::size_t position, KvCache& cache, Activations& a) const;
    void feedForward(std::size_t layer, Activations& a) const;

    ModelConfig config_;
    ModelWeights weights_;
    Rope globalRope_;
    Rope localRope_;   // sliding-window layers
};

}  // namespace velmora::lm
