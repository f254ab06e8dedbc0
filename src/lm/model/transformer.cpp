#include "lm/transformer.h"

#include <algorithm>
#include <cmath>

#include "lm/error.h"
#include "lm/kernels.h"

namespace velmora::lm {

Activations::Activations(const ModelConfig& c, std::size_t capacity)
    : config(&c), scores(c.heads * capacity), logits(c.vocabulary) {
    reserveBatch(1);
}

void Activations::reserveBatch(std::size_t tokens) {
    if (tokens <= batch) return;
    const ModelConfig& c = *config;
    batch = tokens;
    x.resize(tokens * c.embedding);
    normed.resize(tokens * c.embedding);
    attention.resize(tokens * c.heads * c.valueDim);
    projected.resize(tokens * c.embedding);
    query.resize(tokens * c.heads * c.headDim);
    key.resize(tokens * c.kvHeads * c.headDim);
    value.resize(tokens * c.kvHeads * c.valueDim);
    gate.resize(tokens * c.feedForward);
    up.resize(tokens * c.feedForward);
    ropeGlobal.resize(tokens);
    ropeLocal.resize(tokens);
}

Transformer::Transformer(const GgufFile& file, std::int64_t contextTokens, std::size_t threads)
    : config_(readModelConfig(file, contextTokens)), weights_(loadModelWeights(file, config_)),
      globalRope_{config_.ropeLayout, config_.ropeDims, config_.ropeBase, config_.ropeFreqScale, config_.ropeMagnitude,
                  weights_.ropeFactors},
      localRope_{config_.ropeLayout, config_.ropeDims, config_.ropeBaseLocal, config_.ropeFreqScaleLocal,
                 config_.ropeMagnitude, weights_.ropeFactors},
      pool_(std::make_unique<ThreadPool>(threads)) {}

Transformer::~Transformer() = default;

std::span<const float> Transformer::forward(std::int32_t token, KvCache& cache, Activations& activations) const {
    return forwardBatch(std::span(&token, 1), cache, activations);
}

void Transformer::multiply(std::initializer_list<MatrixProductJob> jobs, const std::vector<float>& input,
                           std::size_t inputWidth, Activations& a) const {
    multiplyMatrices(*pool_, kernels(), jobs, input.data(), inputWidth, a.batch, a.scratch);
}

// Pre-norm residual blocks: x += attention(norm(x)); x += feedForward(norm(x)), with the optional
// post-norms of the Gemma 2 and 3 blocks applied to each branch before it is added.
std::span<const float> Transformer::forwardBatch(std::span<const std::int32_t> tokens, KvCache& cache,
                                                 Activations& a) const {
    for (const std::int32_t token : tokens) {
        if (token < 0 || static_cast<std::size_t>(token) >= config_.vocabulary) {
            throw LmError(ErrorFamily::conversation, ErrorKind::outOfRange,
                          "Token " + std::to_string(token) + " is beyond the model's vocabulary.");
        }
    }
    const std::size_t first = cache.length(), n = tokens.size(), e = config_.embedding;
    if (n == 0) throw LmError(ErrorFamily::conversation, ErrorKind::invalidArgument, "No tokens to run.");
    if (first + n > cache.capacity()) {
        throw LmError(ErrorFamily::conversation, ErrorKind::outOfRange, "The conversation is longer than the context window.");
    }
    a.reserveBatch(n);
    a.batch = n;
    const Kernels& k = kernels();
    for (std::size_t t = 0; t < n; ++t) {
        const std::span<float> x(a.x.data() + t * e, e);
        k.row(weights_.tokenEmbedding, static_cast<std::size_t>(tokens[t]), x.data());
        if (config_.scaleEmbeddings) scaleInPlace(x, std::sqrt(static_cast<float>(e)));
        ropeAngles(globalRope_, first + t, a.ropeGlobal[t]);
        if (config_.slidingWindow > 0) ropeAngles(localRope_, first + t, a.ropeLocal[t]);
    }

    auto normalise = [&](const std::vector<float>& weight) {
        for (std::size_t t = 0; t < n; ++t) {
            std::copy_n(a.x.data() + t * e, e, a.normed.data() + t * e);
            rmsNorm(std::span(a.normed.data() + t * e, e), weight, config_.normEpsilon);
        }
    };
    auto addBranch = [&](const std::vector<float>& postNorm) {
        for (std::size_t t = 0; t < n; ++t) {
            const std::span<float> branch(a.projected.data() + t * e, e);
            if (!postNorm.empty()) rmsNorm(branch, postNorm, config_.normEpsilon);
            addInPlace(std::span(a.x.data() + t * e, e), branch);
        }
    };
    for (std::size_t l = 0; l < config_.layers; ++l) {
        const LayerWeights& layer = weights_.layers[l];
        normalise(layer.attentionNorm);
        attention(l, first, cache, a);
        addBranch(layer.postAttentionNorm);
        normalise(layer.feedForwardNorm);
        feedForward(l, a);
        addBranch(layer.postFeedForwardNorm);
    }
    cache.append(n);

    // Only the last token's logits are wanted.
    const std::span<float> last(a.x.data() + (n - 1) * e, e);
    rmsNorm(last, weights_.outputNorm, config_.normEpsilon);
    const MatrixProductJob output{&weights_.output, a.logits.data(), 0};
    multiplyMatrices(*pool_, k, std::span(&output, 1), last.data(), e, 1, a.scratch);
    if (config_.finalSoftCap > 0.0f) softCap(a.logits, config_.finalSoftCap);
    return a.logits;
}

// Gated feed-forward: down(act(gate(x)) * up(x)).
void Transformer::feedForward(std::size_t l, Activations& a) const {
    const LayerWeights& layer = weights_.layers[l];
    const std::size_t n = config_.feedForward;
    WeightMatrix gate = layer.gate, up = layer.up;
    if (layer.hasFusedGateUp) {
        // The fused matrix's first half of rows is the gate, the second the up projection.
        gate = up = layer.fusedGateUp;
        gate.rows = up.rows = n;
        up.data += n * up.rowBytes;
    }
    multiply({{&gate, a.gate.data(), n}, {&up, a.up.data(), n}}, a.normed, config_.embedding, a);
    const bool gelu = config_.activation == FeedForwardActivation::geluTanh;
    for (std::size_t i = 0; i < a.batch * n; ++i) a.gate[i] = (gelu ? geluTanh(a.gate[i]) : silu(a.gate[i])) * a.up[i];
    multiply({{&layer.down, a.projected.data(), config_.embedding}}, a.gate, n, a);
}

}  // namespace velmora::lm
