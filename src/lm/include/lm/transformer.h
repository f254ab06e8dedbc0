#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lm/attention.h"
#include "lm/gguf_file.h"
#include "lm/kv_cache.h"
#include "lm/matrix_product.h"
#include "lm/model_config.h"
#include "lm/model_weights.h"
#include "lm/ops.h"
#include "lm/resident_weights.h"
#include "lm/thread_pool.h"

namespace velmora::lm {

// Working buffers of one forward pass; one set per conversation, reused for every token. Per-token
// buffers hold a row per token of the batch being run and grow to the largest batch seen.
struct Activations {
    // `threads` sizes a decoded token's attention buffers (pass the transformer's).
    Activations(const ModelConfig& config, std::size_t capacity, std::size_t threads = 1);
    void reserveBatch(std::size_t tokens);

    const ModelConfig* config;
    std::size_t batch = 0;
    std::vector<float> x, normed, attention, projected;
    std::vector<float> query, key, value;
    AttentionRows rows;   // a decoded token's attention
    std::vector<float> gate, up;
    std::vector<float> logits;   // the last token's, or with everyLogit every token's, one row each
    bool everyLogit = false;     // for measuring a model over every position of a prompt
    std::vector<RopeAngles> ropeGlobal, ropeLocal;   // per token of the batch
    std::vector<float> convInput;                    // lfm2: the three gated inputs of each token
    std::vector<float> perLayerInputs;               // gemma3n/4: layers x width per token
    std::vector<float> perLayerGate;
    // gemma3n: the residual streams, their predictions, and the low-rank residual.
    std::vector<float> streams, predictions, laurel, laurelRank;
    MatrixProductScratch scratch;
    bool bothWays = false;   // the batch being run is an image seen both ways (GivenEmbeddings)
};

// Consecutive rows of a batch whose input is given (an image's embeddings, used as they are) in place
// of their tokens' embeddings; the tokens there still choose the per-layer inputs.
struct GivenEmbeddings {
    std::size_t first = 0, count = 0;
    const float* rows = nullptr;   // count x embedding
    // The rows (then the whole batch) attend to each other both ways on sliding-window layers, as the
    // larger Gemma 4 models read an image; other layers stay causal.
    bool bothWays = false;
};

// A transformer of one of the supported families, its weights read in place from the file (or from
// a resident copy of its matrices).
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
    // ThreadPool::handOffs of the transformer's pool: how many round trips to the threads a token costs.
    std::uint64_t handOffs() const { return pool_->handOffs(); }
    // ThreadPool::restart: the worker threads start anew at the calling thread's priority.
    void restartThreads() { pool_->restart(); }

    // Copies the multiplied matrices out of `file`'s map (the one the transformer was made from) into
    // memory of large pages (ResidentWeights); call once, before the transformer runs.
    void keepWeightsResident(const GgufFile& file) { resident_ = ResidentWeights::copy(file, weights_, *pool_); }
    std::size_t residentBytes() const { return resident_.bytes(); }

    // Runs one token at the cache's next position and returns the logits of the token after it.
    // Throws LmError(conversation, outOfRange) for a token beyond the vocabulary and
    // LmError(conversation, contextWindowExceeded) for a full cache.
    std::span<const float> forward(std::int32_t token, KvCache& cache, Activations& activations) const;
    // Runs several tokens at once (a prompt chunk: every product is matrix by matrix) and returns the
    // logits after the last of them (after each of them with activations.everyLogit, row by row).
    // Nothing is run when a token is out of range or the cache too short.
    std::span<const float> forwardBatch(std::span<const std::int32_t> tokens, KvCache& cache,
                                        Activations& activations, GivenEmbeddings given = {}) const;
    // Runs a prompt chunk whose logits nobody reads (one before the last) into the cache: the layers
    // after the last one that writes the cache and the output layer are left out.
    void prefill(std::span<const std::int32_t> tokens, KvCache& cache, Activations& activations,
                 GivenEmbeddings given = {}) const;

private:
    // Embeds the tokens and runs the layers; the last `rows` tokens (none, one, or all) run to the end.
    void run(std::span<const std::int32_t> tokens, KvCache& cache, Activations& activations, std::size_t rows,
             GivenEmbeddings given) const;
    void block(std::size_t layer, std::size_t firstPosition, KvCache& cache, Activations& a) const;
    void attention(std::size_t layer, std::size_t firstPosition, KvCache& cache, Activations& a) const;
    void shortConvolution(std::size_t layer, std::size_t firstPosition, KvCache& cache, Activations& a) const;
    void feedForward(std::size_t layer, Activations& a) const;
    // Per-layer token inputs: the slices of the layers that write the cache for every token of the
    // batch, those of the later layers for its last `rows` tokens.
    void perLayerInputs(std::span<const std::int32_t> tokens, std::size_t rows, Activations& a) const;
    // projected = postNorm(projection(gelu(gate(input)) * the layer's token input)).
    void perLayerBranch(std::size_t layer, const float* input, Activations& a) const;
    // gemma3n: the blocks over parallel residual streams, leaving the merged result in x (kept 0: stops
    // after the last layer that writes the cache).
    void altUpLayers(std::size_t firstPosition, std::size_t kept, KvCache& cache, Activations& a) const;

    void keepLastTokens(std::size_t kept, Activations& a) const;
    void normalise(const std::vector<float>& weight, const float* input, Activations& a) const;
    // Runs task(t) for every token of a batch: a prompt chunk's element-wise steps spread over the
    // pool like its products; one token stays on the calling thread.
    template <class Task>
    void eachToken(std::size_t tokens, Task&& task) const {
        if (tokens == 1) task(std::size_t{0});
        else pool_->parallelFor(tokens, task);
    }
    // `prepared`: the input is already quantised in a.scratch (see multiplyGated).
    void multiply(std::initializer_list<MatrixProductJob> jobs, const float* input, std::size_t inputWidth,
                  Activations& a, bool prepared = false) const;
    void multiply(std::initializer_list<MatrixProductJob> jobs, const std::vector<float>& input, std::size_t inputWidth,
                  Activations& a) const {
        multiply(jobs, input.data(), inputWidth, a);
    }

    ModelConfig config_;
    ModelWeights weights_;
    Rope globalRope_;
    Rope localRope_;   // sliding-window layers
    std::unique_ptr<ThreadPool> pool_;
    std::size_t lastCacheWriter_ = 0;
    ResidentWeights resident_;
};

}  // namespace velmora::lm
