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
// own through its key/value head (grouped-query attention). Heads run in parallel. A layer that shares
// an earlier layer's cache only makes queries.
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
    for (std::size_t t = 0; t < n; ++t) {
        const std::span<float> q(a.query.data() + t * qWidth, qWidth);
        const RopeAngles& angles = sliding ? a.ropeLocal[t] : a.ropeGlobal[t];
        addBias(q, layer.queryBias);
        normaliseHeads(q, layer.queryNorm, s.headDim, c.normEpsilon);
        for (std::size_t h = 0; h < s.heads; ++h) applyRope(rope, angles, q.subspan(h * s.headDim, s.headDim));
        scaleInPlace(q, c.attentionScale);
        if (!ownCache) continue;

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
        std::copy(k.begin(), k.end(), cache.key(l, firstPosition + t));
        std::copy(v.begin(), v.end(), cache.value(l, firstPosition + t));
    }

    const Kernels& kernel = kernels();
    const std::size_t group = s.heads / s.kvHeads, capacity = cache.capacity();
    const std::size_t keyStride = cache.keyStride(l), valueStride = cache.valueStride(l);
    // No more tasks than threads, each with one row of scores: the rows cost threads x context window,
    // however many heads the model declares. A task's heads are consecutive, so heads that share a
    // key/value head mostly run on one thread and fetch its keys and values once.
    const std::size_t tasks = std::min(s.heads, a.scoreRows);
    pool_->parallelFor(tasks, [&](std::size_t task) {
        const std::size_t firstHead = task * s.heads / tasks, endHead = (task + 1) * s.heads / tasks;
        float* scoreRow = a.scores.data() + task * capacity;
        for (std::size_t t = 0; t < n; ++t) {
            const std::size_t position = firstPosition + t;
            // A sliding layer sees only the last `slidingWindow` positions, itself included.
            const std::size_t first = sliding && position + 1 > c.slidingWindow ? position + 1 - c.slidingWindow : 0;
            const std::size_t span = position + 1 - first;
            for (std::size_t h = firstHead; h < endHead; ++h) {
                const std::size_t kvHead = h / group;
                const float* q = a.query.data() + t * qWidth + h * s.headDim;
                std::span<float> scores(scoreRow, span);
                kernel.dots(q, cache.key(l, first) + kvHead * s.headDim, keyStride, span, s.headDim, scoreRow);
                if (c.attentionSoftCap > 0.0f) softCap(scores, c.attentionSoftCap);
                softmax(scores);
                float* out = a.attention.data() + t * s.heads * s.valueDim + h * s.valueDim;
                kernel.weightedSum(scoreRow, cache.value(l, first) + kvHead * s.valueDim, valueStride, span, s.valueDim,
                                   out);
            }
        }
    });
    multiply({{&layer.attentionOutput, a.projected.data(), c.embedding}}, a.attention, s.heads * s.valueDim, a);
}

}  // namespace velmora::lm
