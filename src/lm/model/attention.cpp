#include <algorithm>
#include <span>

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
// own through its key/value head (grouped-query attention). Heads run in parallel.
void Transformer::attention(std::size_t l, std::size_t firstPosition, KvCache& cache, Activations& a) const {
    const LayerWeights& layer = weights_.layers[l];
    const ModelConfig& c = config_;
    const std::size_t n = a.batch;
    const std::size_t qWidth = c.heads * c.headDim, kWidth = c.kvHeads * c.headDim, vWidth = c.kvHeads * c.valueDim;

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
    multiply({{&query, a.query.data(), qWidth}, {&key, a.key.data(), kWidth}, {&value, a.value.data(), vWidth}}, a.normed,
             c.embedding, a);

    const bool sliding = c.isSliding(l);
    const Rope& rope = sliding ? localRope_ : globalRope_;
    for (std::size_t t = 0; t < n; ++t) {
        const std::span<float> q(a.query.data() + t * qWidth, qWidth), k(a.key.data() + t * kWidth, kWidth);
        const std::span<float> v(a.value.data() + t * vWidth, vWidth);
        addBias(q, layer.queryBias);
        addBias(k, layer.keyBias);
        addBias(v, layer.valueBias);
        normaliseHeads(q, layer.queryNorm, c.headDim, c.normEpsilon);
        normaliseHeads(k, layer.keyNorm, c.headDim, c.normEpsilon);
        const RopeAngles& angles = sliding ? a.ropeLocal[t] : a.ropeGlobal[t];
        for (std::size_t h = 0; h < c.heads; ++h) applyRope(rope, angles, q.subspan(h * c.headDim, c.headDim));
        for (std::size_t h = 0; h < c.kvHeads; ++h) applyRope(rope, angles, k.subspan(h * c.headDim, c.headDim));
        scaleInPlace(q, c.attentionScale);
        std::copy(k.begin(), k.end(), cache.key(l, firstPosition + t));
        std::copy(v.begin(), v.end(), cache.value(l, firstPosition + t));
    }

    const Kernels& kernel = kernels();
    const std::size_t group = c.heads / c.kvHeads, capacity = cache.capacity();
    // The query heads sharing a key/value head run on one thread, one after the other, so its keys and
    // values are fetched once; groups are split only as far as it takes to give every thread work.
    const std::size_t parts = std::min(group, (pool_->size() + c.kvHeads - 1) / c.kvHeads);
    pool_->parallelFor(c.kvHeads * parts, [&](std::size_t task) {
        const std::size_t kvHead = task / parts, part = task % parts;
        const std::size_t firstHead = kvHead * group + part * group / parts;
        const std::size_t endHead = kvHead * group + (part + 1) * group / parts;
        for (std::size_t t = 0; t < n; ++t) {
            const std::size_t position = firstPosition + t;
            // A sliding layer sees only the last `slidingWindow` positions, itself included.
            const std::size_t first = sliding && position + 1 > c.slidingWindow ? position + 1 - c.slidingWindow : 0;
            const std::size_t span = position + 1 - first;
            for (std::size_t h = firstHead; h < endHead; ++h) {
                float* scoreRow = a.scores.data() + h * capacity;
                const float* q = a.query.data() + t * qWidth + h * c.headDim;
                std::span<float> scores(scoreRow, span);
                kernel.dots(q, cache.key(l, first) + kvHead * c.headDim, cache.keyStride(), span, c.headDim, scoreRow);
                if (c.attentionSoftCap > 0.0f) softCap(scores, c.attentionSoftCap);
                softmax(scores);
                float* out = a.attention.data() + t * c.heads * c.valueDim + h * c.valueDim;
                kernel.weightedSum(scoreRow, cache.value(l, first) + kvHead * c.valueDim, cache.valueStride(), span,
                                   c.valueDim, out);
            }
        }
    });
    multiply({{&layer.attentionOutput, a.projected.data(), c.embedding}}, a.attention, c.heads * c.valueDim, a);
}

}  // namespace velmora::lm
