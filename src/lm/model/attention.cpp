#include <algorithm>
#include <span>

#include "lm/attention.h"
#include "lm/kernels.h"
#include "lm/transformer.h"

namespace velmora::lm {

namespace {

void addBias(std::span<float> x, const std::vector<float>& bias) {
    if (!bias.empty()) addInPlace(x, bias);
}

void normaliseHeads(std::span<float> x, const std::vector<float>& weight, std::size_t headDim, float epsilon) {
    if (weight.empty()) return;
    for (std::size_t h = 0; h < x.size() / headDim; ++h) rmsNorm(x.subspan(h * headDim, headDim), weight, epsilon);
}

}  // namespace

// Causal self-attention of a batch of consecutive tokens: project, normalise and rotate q and k, store
// k and v in the cache, then every query head of every token attends to the cached positions up to its
// own through its key/value head (grouped-query attention): a prompt chunk in tiles, a few tokens by
// rows. A layer that shares an earlier layer's cache only makes queries. The cache keeps k and v at half
// precision; attention widens them as it reads them.
void Transformer::attention(std::size_t l, std::size_t firstPosition, KvCache& cache, Activations& a) const {
    const LayerWeights& layer = weights_.layers[l];
    const ModelConfig& c = config_;
    const LayerShape& s = c.shape(l);
    const std::size_t n = a.batch;
    const std::size_t qWidth = s.heads * s.headDim, kWidth = s.kvHeads * s.headDim, vWidth = s.kvHeads * s.valueDim;
    const bool ownCache = s.kvSource == l;

    WeightMatrix query = layer.query, key = layer.key, value = layer.value;
    if (layer.hasFusedQkv) {
        // Rows are all queries, then all keys, then all values.
        query = key = value = layer.fusedQkv;
        query.rows = qWidth;
        key.rows = kWidth;
        key.data += qWidth * key.rowBytes;
        value.rows = vWidth;
        value.data += (qWidth + kWidth) * value.rowBytes;
    }
    if (!ownCache) {
        multiply({{&query, a.query.data(), qWidth}}, a.normed, c.embedding, a);
    } else if (layer.valueIsKey) {
        multiply({{&query, a.query.data(), qWidth}, {&key, a.key.data(), kWidth}}, a.normed, c.embedding, a);
    } else {
        multiply({{&query, a.query.data(), qWidth}, {&key, a.key.data(), kWidth}, {&value, a.value.data(), vWidth}},
                 a.normed, c.embedding, a);
    }

    const bool sliding = s.sliding && c.slidingWindow > 0;
    const Rope& rope = sliding ? localRope_ : globalRope_;
    eachToken(n, [&](std::size_t t) {
        const std::span<float> q(a.query.data() + t * qWidth, qWidth);
        const RopeAngles& angles = sliding ? a.ropeLocal[t] : a.ropeGlobal[t];
        addBias(q, layer.queryBias);
        normaliseHeads(q, layer.queryNorm, s.headDim, c.normEpsilon);
        for (std::size_t h = 0; h < s.heads; ++h) applyRope(rope, angles, q.subspan(h * s.headDim, s.headDim));
        scaleInPlace(q, c.attentionScale);
        if (!ownCache) return;

        const std::span<float> k(a.key.data() + t * kWidth, kWidth);
        const std::span<float> v(a.value.data() + t * vWidth, vWidth);
        if (layer.valueIsKey) std::copy(k.begin(), k.end(), v.begin());   // before k is normalised and turned
        addBias(k, layer.keyBias);
        addBias(v, layer.valueBias);
        normaliseHeads(k, layer.keyNorm, s.headDim, c.normEpsilon);
        if (c.valueNorm) {
            for (std::size_t h = 0; h < s.kvHeads; ++h) rmsNormPlain(v.subspan(h * s.valueDim, s.valueDim), c.normEpsilon);
        }
        for (std::size_t h = 0; h < s.kvHeads; ++h) applyRope(rope, angles, k.subspan(h * s.headDim, s.headDim));
        kernels().toHalves(k.data(), kWidth, cache.key(l, firstPosition + t));
        kernels().toHalves(v.data(), vWidth, cache.value(l, firstPosition + t));
    });

    const HalfAttentionProblem problem{a.query.data(), qWidth, n, firstPosition,
                                   cache.key(l, 0), cache.keyStride(l), cache.value(l, 0), cache.valueStride(l),
                                   s.heads, s.kvHeads, s.headDim, s.valueDim, sliding ? c.slidingWindow : 0,
                                   c.attentionSoftCap, a.attention.data(), s.heads * s.valueDim,
                                   a.bothWays && sliding ? firstPosition + n : 0};
    if (n >= kTileMinTokens) attendByTiles(*pool_, kernels(), problem);
    else attendByRows(*pool_, kernels(), problem, a.rows);
    multiply({{&layer.attentionOutput, a.projected.data(), c.embedding}}, a.attention, s.heads * s.valueDim, a);
}

}  // namespace velmora::lm
