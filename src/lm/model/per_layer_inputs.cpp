#include <cmath>

#include "lm/kernels.h"
#include "lm/transformer.h"

namespace velmora::lm {

// Gemma 3n and 4 give every layer a small input of its own per token: the token's row of the per-layer
// embeddings, and a projection of its (scaled) embedding, normalised, averaged with it.
void Transformer::perLayerInputs(std::span<const std::int32_t> tokens, std::size_t rows, Activations& a) const {
    const ModelConfig& c = config_;
    const std::size_t width = c.perLayerEmbedding, all = width * c.layers, n = tokens.size(), e = c.embedding;
    // The layers after the last one that writes the cache run for the last `rows` tokens only.
    const std::size_t early = lastCacheWriter_ + 1, late = c.layers - early, from = n - rows;
    WeightMatrix head = weights_.perLayerModelProjection, tail = head;
    head.rows = early * width;
    tail.rows = late * width;
    tail.data += head.rows * tail.rowBytes;
    if (late > 0 && rows == n) {
        // Every token needs every layer's inputs (a decoded token does): one product over both parts.
        multiply({{&head, a.perLayerInputs.data(), all}, {&tail, a.perLayerInputs.data() + head.rows, all}}, a.x, e, a);
    } else {
        multiply({{&head, a.perLayerInputs.data(), all}}, a.x, e, a);
    }
    if (late > 0 && rows > 0 && rows < n) {
        const MatrixProductJob job{&tail, a.perLayerInputs.data() + from * all + head.rows, all};
        multiplyMatrices(*pool_, kernels(), std::span(&job, 1), a.x.data() + from * e, e, rows, a.scratch);
    }
    const float projectionScale = 1.0f / std::sqrt(static_cast<float>(e));
    const float embeddingScale = std::sqrt(static_cast<float>(width));
    const float average = 1.0f / std::sqrt(2.0f);
    eachToken(n, [&](std::size_t t) {
        thread_local std::vector<float> row;
        row.resize(all);
        kernels().row(weights_.perLayerTokenEmbedding, static_cast<std::size_t>(tokens[t]), row.data());
        float* inputs = a.perLayerInputs.data() + t * all;
        for (std::size_t l = 0; l < (t >= from ? c.layers : early); ++l) {
            const std::span<float> slice(inputs + l * width, width);
            scaleInPlace(slice, projectionScale);
            rmsNorm(slice, weights_.perLayerProjectionNorm, c.normEpsilon);
            for (std::size_t i = 0; i < width; ++i) slice[i] = (slice[i] + row[l * width + i] * embeddingScale) * average;
        }
    });
}

void Transformer::perLayerBranch(std::size_t l, const float* input, Activations& a) const {
    const LayerWeights& layer = weights_.layers[l];
    const std::size_t width = config_.perLayerEmbedding, e = config_.embedding, all = width * config_.layers;
    // A decoded token activates its token input and quantises it for the projection in the gate's tasks.
    float* own = a.perLayerInputs.data() + l * width;
    if (a.batch == 1 && multiplyGated(*pool_, kernels(), layer.perLayerGate, nullptr, input, true, a.perLayerGate.data(), own,
                                      layer.perLayerProjection.type, a.scratch)) {
        multiply({{&layer.perLayerProjection, a.projected.data(), e}}, a.perLayerGate.data(), width, a, true);
    } else {
        multiply({{&layer.perLayerGate, a.perLayerGate.data(), width}}, input, e, a);
        eachToken(a.batch, [&](std::size_t t) {
            float* gate = a.perLayerGate.data() + t * width;
            kernels().gatedActivation(gate, own + t * all, width, true);
        });
        multiply({{&layer.perLayerProjection, a.projected.data(), e}}, a.perLayerGate, width, a);
    }
    eachToken(a.batch, [&](std::size_t t) {
        rmsNorm(std::span(a.projected.data() + t * e, e), layer.perLayerPostNorm, config_.normEpsilon);
    });
}

}  // namespace velmora::lm
