#include <algorithm>
#include <cmath>

#include "lm/kernels.h"
#include "lm/transformer.h"

namespace velmora::lm {

namespace {

// tanh(router * norm(x) / width): how much each stream takes part, from one stream's values.
std::vector<float> routerWeights(const LayerWeights& layer, const float* x, std::size_t width, std::size_t streams,
                                 float epsilon) {
    std::vector<float> normed(x, x + width);
    rmsNorm(normed, layer.altupRouterNorm, epsilon);
    std::vector<float> result(streams);
    for (std::size_t s = 0; s < streams; ++s) {
        double sum = 0.0;
        for (std::size_t i = 0; i < width; ++i) sum += static_cast<double>(layer.altupRouter[s * width + i]) * normed[i];
        result[s] = std::tanh(static_cast<float>(sum / static_cast<double>(width)));
    }
    return result;
}

// Rows of `coefficients` (rows x columns) times v.
std::vector<float> mix(const std::vector<float>& coefficients, const std::vector<float>& v, std::size_t rows) {
    std::vector<float> result(rows, 0.0f);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < v.size(); ++c) result[r] += coefficients[r * v.size() + c] * v[c];
    }
    return result;
}

// Scales `x` to the length `target`.
void rescale(std::span<float> x, float target) {
    const float length = magnitude(x);
    if (length > 0.0f) scaleInPlace(x, target / length);
}

}  // namespace

// Gemma 3n keeps several residual streams. Each block predicts every stream from all of them, runs on
// the active one (with a low-rank residual beside attention), corrects every stream by how far the
// block's output landed from the prediction, and adds the per-layer token input to the other streams.
// At the end the streams are brought back to the active one's length and averaged. As in the plain
// stack, only the `kept` last tokens run the layers after the last one that writes the cache.
void Transformer::altUpLayers(std::size_t first, std::size_t kept, KvCache& cache, Activations& a) const {
    const ModelConfig& c = config_;
    const std::size_t e = c.embedding, count = c.altupStreams, active = c.altupActive;
    std::size_t n = a.batch;
    const auto stream = [&](std::vector<float>& buffer, std::size_t s, std::size_t t) {
        return std::span(buffer.data() + (s * n + t) * e, e);
    };

    std::copy_n(a.x.data(), n * e, a.streams.data());
    for (std::size_t s = 1; s < count; ++s) {
        multiply({{&weights_.altupProjections[s - 1], a.streams.data() + s * n * e, e}}, a.x, e, a);
        eachToken(n, [&](std::size_t t) { rescale(stream(a.streams, s, t), magnitude(stream(a.streams, 0, t))); });
    }

    const float average = 1.0f / std::sqrt(2.0f);
    for (std::size_t l = 0; l < c.layers; ++l) {
        const LayerWeights& layer = weights_.layers[l];
        if (l == lastCacheWriter_ + 1 && kept == 0) return;   // nothing after this writes the cache
        if (l == lastCacheWriter_ + 1 && kept < n) {
            // Streams are stored stream by stream, so every one moves to the front of its new place.
            const std::size_t dropped = n - kept;
            for (std::size_t s = 0; s < count; ++s) {
                for (std::size_t t = 0; t < kept; ++t) {
                    std::copy_n(a.streams.data() + (s * n + dropped + t) * e, e, a.streams.data() + (s * kept + t) * e);
                }
            }
            keepLastTokens(kept, a);
            first += dropped;
            n = kept;
        }
        eachToken(n, [&](std::size_t t) {
            const auto weights = mix(layer.altupPredict, routerWeights(layer, stream(a.streams, active, t).data(), e, count,
                                                                        c.normEpsilon), count * count);
            for (std::size_t j = 0; j < count; ++j) {
                const std::span<float> out = stream(a.predictions, j, t);
                std::copy_n(stream(a.streams, j, t).data(), e, out.data());
                for (std::size_t k = 0; k < count; ++k) {
                    const float w = weights[j * count + k];
                    const float* from = stream(a.streams, k, t).data();
                    for (std::size_t i = 0; i < e; ++i) out[i] += w * from[i];
                }
            }
        });
        const float* predicted = a.predictions.data() + active * n * e;

        normalise(layer.attentionNorm, predicted, a);
        // The low-rank residual: normed + norm(right(left(normed))).
        const std::size_t rank = layer.laurelLeft.rows;
        multiply({{&layer.laurelLeft, a.laurelRank.data(), rank}}, a.normed, e, a);
        multiply({{&layer.laurelRight, a.laurel.data(), e}}, a.laurelRank, rank, a);
        eachToken(n, [&](std::size_t t) {
            const std::span<float> low(a.laurel.data() + t * e, e);
            rmsNorm(low, layer.laurelPostNorm, c.normEpsilon);
            addInPlace(low, std::span<const float>(a.normed.data() + t * e, e));
        });

        attention(l, first, cache, a);
        eachToken(n, [&](std::size_t t) {
            const std::span<float> x(a.x.data() + t * e, e), attended(a.projected.data() + t * e, e);
            rmsNorm(attended, layer.postAttentionNorm, c.normEpsilon);
            for (std::size_t i = 0; i < e; ++i) x[i] = (attended[i] + predicted[t * e + i] + a.laurel[t * e + i]) * average;
        });
        normalise(layer.feedForwardNorm, a.x.data(), a);
        feedForward(l, a);
        eachToken(n, [&](std::size_t t) {
            const std::span<float> x(a.x.data() + t * e, e), branch(a.projected.data() + t * e, e);
            rmsNorm(branch, layer.postFeedForwardNorm, c.normEpsilon);
            addInPlace(x, branch);
        });

        // Correct every stream by the block's innovation, then feed the active one's scaled correction
        // through the per-layer input into the other streams.
        eachToken(n, [&](std::size_t t) {
            const float* out = a.x.data() + t * e;
            const auto weights = mix(layer.altupCorrect, routerWeights(layer, out, e, count, c.normEpsilon), count);
            const float* predictedActive = stream(a.predictions, active, t).data();
            for (std::size_t j = 0; j < count; ++j) {
                const std::span<float> to = stream(a.streams, j, t);
                const float* from = stream(a.predictions, j, t).data();
                for (std::size_t i = 0; i < e; ++i) to[i] = from[i] + (weights[j] + 1.0f) * (out[i] - predictedActive[i]);
            }
            const std::span<float> scaled(a.normed.data() + t * e, e);
            const float* corrected = stream(a.streams, active, t).data();
            for (std::size_t i = 0; i < e; ++i) scaled[i] = corrected[i] * layer.altupCorrectScale[i];
        });
        perLayerBranch(l, a.normed.data(), a);
        for (std::size_t s = 0; s < count; ++s) {
            if (s == active) continue;
            eachToken(n, [&](std::size_t t) {
                addInPlace(stream(a.streams, s, t), std::span<const float>(a.projected.data() + t * e, e));
            });
        }
    }

    for (std::size_t s = 1; s < count; ++s) {
        const std::size_t other = s <= active ? s - 1 : s;   // the streams besides the active one, in order
        multiply({{&weights_.altupUnembedProjections[s - 1], a.predictions.data() + s * n * e, e}},
                 a.streams.data() + other * n * e, e, a);
    }
    eachToken(n, [&](std::size_t t) {
        const float target = magnitude(stream(a.streams, active, t));
        const std::span<float> x(a.x.data() + t * e, e);
        std::copy_n(stream(a.streams, active, t).data(), e, x.data());
        for (std::size_t s = 1; s < count; ++s) {
            const std::span<float> folded = stream(a.predictions, s, t);
            rescale(folded, target);
            addInPlace(x, folded);
        }
        scaleInPlace(x, 1.0f / static_cast<float>(count));
    });
}

}  // namespace velmora::lm
