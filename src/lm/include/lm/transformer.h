#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lm/gguf_file.h"
#include "lm/kv_cache.h"
#include "lm/matrix_product.h"
#include "lm/model_config.h"
#include "lm/model_weights.h"
#include "lm/ops.h"
#include "lm/thread_pool.h"

namespace velmora::lm {

// Working buffers of one forward pass; one set per conversation, reused for every token. Per-token
// buffers hold a row per token of the batch being run and grow to the largest batch seen.
struct Activations {
    explicit Activations(const ModelConfig& config, std::size_t capacity);
    void reserveBatch(std::size_t tokens);

    const ModelConfig* config;
    std::size_t batch = 0;
    std::vector<float> x, normed, attention, projected;
    std::vector<float> query, key, value;
    std::vector<float> scores;   // one row of `capacity` per query head
    std::vector<float> gate, up;
    std::vector<float> logits;
    std::vector<RopeAngles> ropeGlobal, ropeLocal;   // per token of the batch
    MatrixProductScratch scratch;
};

// A transformer of one of the supported families, its weights read in place from the file.
class Transformer final {
public:
    // `threads` counts the threads every matrix product is split over; 0 means one per core.
    Transformer(const GgufFile& file, std::int64_t contextTokens, std::size_t threads = 0);
    ~Transformer();
    Transformer(const Transformer&) = delete;   // the ropes point into the weights
    Transformer& operator=(const Transformer&) = delete;

    const ModelConfig& config() const { return config_; }
    const ModelWeights& weights() const { return weights_; }
    std::size_t threads() const { return pool_->size(); }

    // Runs one token at the cache's next position and returns the logits of the token after it.
    // Throws LmError(conversation, outOfRange) for a token beyond the vocabulary or a full cache.
    std::span<const float> forward(std::int32_t token, KvCache& cache, Activations& activations) const;
    // Runs several tokens at once (a prompt chunk: every product is matrix by matrix) and returns the
    // logits after the last of them. Nothing is run when a token is out of range or the cache too short.
    std::span<const float> forwardBatch(std::span<const std::int32_t> tokens, KvCache& cache,
                                        Activations& activations) const;

private:
    void attention(std::size_t layer, std::size_t firstPosition, KvCache& cache, Activations& a) const;
    void feedForward(std::size_t layer, Activations& a) const;
    void multiply(std::initializer_list<MatrixProductJob> jobs, const std::vector<float>& input, std::size_t inputWidth,
                  Activations& a) const;

    ModelConfig config_;
    ModelWeights weights_;
    Rope globalRope_;
    Rope localRope_;   // sliding-window layers
    std::unique_ptr<ThreadPool> pool_;
};

}  // namespace velmora::lm
