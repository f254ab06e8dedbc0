#include <algorithm>
#include <span>

#include "lm/kernels.h"
#include "lm/transformer.h"

namespace velmora::lm {

namespace {

void addBias(std::vector<float>& x, const std::vector<float>& bias) {
    if (!bias.empty()) addInPlace(x, bias);
}

void normaliseHeads(std::vector<float>& x, const std::vector<float>& weight, std::size_t headDim, float epsilon) {
    if (weight.empty()) return;
    for (std::size_t h = 0; h < x.size() / headDim; ++h) rmsNorm(std::span(x).subspan(h * headDim, headDim), weight, epsilon);
}

}  // namespace

// Causal self-attention of one token: project, normalise and rotate q and k, store k and v in the cache,
// then every query head attends to the cached positions of its key/value head (grouped-query attention).
void Transformer::attention(std::size_t l, std::size_t position, KvCache& cache, Activations& a) const {
    const LayerWeights& layer = weights_.layers[l];
    const ModelConfig& c = config_;
    const Kernels& k = kernels();

    if (layer.hasFusedQkv) {
        // Rows are all queries, then all keys, then all values.
        WeightMatrix q = layer.fusedQkv, key = layer.fusedQkv, value = layer.fusedQkv;
        q.rows = a.query.size();
        key.rows = a.key.size();
        key.data += q.rows * key.rowBytes;
        value.rows = a.value.size();
        value.data += (q.rows + key.rows) * value.rowBytes;
        k.matVec(q, a.normed.data(), a.query.data());
        k.matVec(key, a.normed.data(), a.key.data());
        k.matVec(value, a.normed.data(), a.value.data());
    } else {
        k.matVec(layer.query, a.normed.data(), a.query.data());
        k.matVec(layer.key, a.normed.data(), a.key.data());
        k.matVec(layer.value, a.normed.data(), a.value.data());
    }
    addBias(a.query, layer.queryBias);
    addBias(a.key, layer.keyBias);
    addBias(a.value, layer.valueBias);
    normaliseHeads(a.query, layer.queryNorm, c.headDim, c.normEpsilon);
    normaliseHeads(a.key, layer.keyNorm, c.headDim, c.normEpsilon);

    const bool sliding = c.isSliding(l);
    const Rope& rope = sliding ? localRope_ : globalRope_;
    const RopeAngles& angles = sliding ? a.ropeLocal : a.ropeGlobal;
    for (std::size_t h = 0; h < c.heads; ++h) applyRope(rope, angles, std::span(a.query).subspan(h * c.headDim, c.headDim));
    for (std::size_t h = 0; h < c.kvHeads; ++h) applyRope(rope, angles, std::span(a.key).subspan(h * c.headDim, c.headDim));
    scaleInPlace(a.query, c.attentionScale);

    std::copy(a.key.begin(), a.key.end(), cache.key(l, position));
    std::copy(a.value.begin(), a.value.end(), cache.value(l, position));

    // A sliding layer sees only the last `slidingWindow` positions, itself included.
    const std::size_t first = sliding && position + 1 > c.slidingWindow ? position + 1 - c.slidingWindow : 0;
    const std::size_t span = position + 1 - first;
    const std::size_t group = c.heads / c.kvHeads;
    for (std::size_t h = 0; h < c.heads; ++h) {
        const std::size_t kvHead = h / group;
        const float* q = a.query.data() + h * c.headDim;
        std::span<float> scores(a.scores.data(), span);
        for (std::size_t t = 0; t < span; ++t) {
            scores[t] = k.dot(q, cache.key(l, first + t) + kvHead * c.headDim, c.headDim);
        }
        if (c.attentionSoftCap > 0.0f) softCap(scores, c.attentionSoftCap);
        softmax(scores);
        float* out = a.attention.data() + h * c.valueDim;
        std::fill(out, out + c.valueDim, 0.0f);
        for (std::size_t t = 0; t < span; ++t) {
            const float* v = cache.value(l, first + t) + kvHead * c.valueDim;
            for (std::size_t i = 0; i < c.valueDim; ++i) out[i] += scores[t] * v[i];
        }
    }
    k.matVec(layer.attentionOutput, a.attention.data(), a.projected.data());
}

}  // namespace velmora::lm
