#include "lm/transformer.h"

#include <cmath>

#include "lm/error.h"
#include "lm/kernels.h"

namespace velmora::lm {

Activations::Activations(const ModelConfig& c, std::size_t capacity)
    : x(c.embedding), normed(c.embedding), attention(c.heads * c.valueDim), projected(c.embedding),
      query(c.heads * c.headDim), key(c.kvHeads * c.headDim), value(c.kvHeads * c.valueDim), scores(capacity),
      gate(c.feedForward), up(c.feedForward), logits(c.vocabulary) {}

Transformer::Transformer(const GgufFile& file, std::int64_t contextTokens)
    : config_(readModelConfig(file, contextTokens)), weights_(loadModelWeights(file, config_)),
      globalRope_{config_.ropeLayout, config_.ropeDims, config_.ropeBase, config_.ropeFreqScale, config_.ropeMagnitude,
                  weights_.ropeFactors},
      localRope_{config_.ropeLayout, config_.ropeDims, config_.ropeBaseLocal, config_.ropeFreqScaleLocal,
                 config_.ropeMagnitude, weights_.ropeFactors} {}

// Pre-norm residual blocks: x += attention(norm(x)); x += feedForward(norm(x)), with the optional
// post-norms of the Gemma 2 and 3 blocks applied to each branch before it is added.
std::span<const float> Transformer::forward(std::int32_t token, KvCache& cache, Activations& a) const {
    if (token < 0 || static_cast<std::size_t>(token) >= config_.vocabulary) {
        throw LmError(ErrorFamily::conversation, ErrorKind::outOfRange,
                      "Token " + std::to_string(token) + " is beyond the model's vocabulary.");
    }
    const std::size_t position = cache.length();
    if (position >= cache.capacity()) {
        throw LmError(ErrorFamily::conversation, ErrorKind::outOfRange, "The conversation is longer than the context window.");
    }
    const Kernels& k = kernels();
    k.row(weights_.tokenEmbedding, static_cast<std::size_t>(token), a.x.data());
    if (config_.scaleEmbeddings) scaleInPlace(a.x, std::sqrt(static_cast<float>(config_.embedding)));

    ropeAngles(globalRope_, position, a.ropeGlobal);
    if (config_.slidingWindow > 0) ropeAngles(localRope_, position, a.ropeLocal);

    for (std::size_t l = 0; l < config_.layers; ++l) {
        const LayerWeights& layer = weights_.layers[l];
        a.normed = a.x;
        rmsNorm(a.normed, layer.attentionNorm, config_.normEpsilon);
        attention(l, position, cache, a);
        if (!layer.postAttentionNorm.empty()) rmsNorm(a.projected, layer.postAttentionNorm, config_.normEpsilon);
        addInPlace(a.x, a.projected);

        a.normed = a.x;
        rmsNorm(a.normed, layer.feedForwardNorm, config_.normEpsilon);
        feedForward(l, a);
        if (!layer.postFeedForwardNorm.empty()) rmsNorm(a.projected, layer.postFeedForwardNorm, config_.normEpsilon);
        addInPlace(a.x, a.projected);
    }
    cache.append();

    rmsNorm(a.x, weights_.outputNorm, config_.normEpsilon);
    k.matVec(weights_.output, a.x.data(), a.logits.data());
    if (config_.finalSoftCap > 0.0f) softCap(a.logits, config_.finalSoftCap);
    return a.logits;
}

// Gated feed-forward: down(act(gate(x)) * up(x)).
void Transformer::feedForward(std::size_t l, Activations& a) const {
    const LayerWeights& layer = weights_.layers[l];
    const Kernels& k = kernels();
    const std::size_t n = config_.feedForward;
    if (layer.hasFusedGateUp) {
        // The fused matrix's first half of rows is the gate, the second the up projection.
        WeightMatrix gate = layer.fusedGateUp, up = layer.fusedGateUp;
        gate.rows = up.rows = n;
        up.data += n * up.rowBytes;
        k.matVec(gate, a.normed.data(), a.gate.data());
        k.matVec(up, a.normed.data(), a.up.data());
    } else {
        k.matVec(layer.gate, a.normed.data(), a.gate.data());
        k.matVec(layer.up, a.normed.data(), a.up.data());
    }
    const bool gelu = config_.activation == FeedForwardActivation::geluTanh;
    for (std::size_t i = 0; i < n; ++i) a.gate[i] = (gelu ? geluTanh(a.gate[i]) : silu(a.gate[i])) * a.up[i];
    k.matVec(layer.down, a.gate.data(), a.projected.data());
}

}  // namespace velmora::lm
