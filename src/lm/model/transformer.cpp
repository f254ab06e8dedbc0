#include "lm/transformer.h"

#include <algorithm>
#include <cmath>

#include "lm/error.h"
#include "lm/kernels.h"

namespace velmora::lm {

Activations::Activations(const ModelConfig& c, std::size_t capacity, std::size_t threads)
    : config(&c), logits(c.vocabulary) {
    reserveBatch(1);
    // A decoded token splits each key/value head's span into at most one part per thread, and keeps the
    // scores of every head.
    const std::size_t parts = std::max<std::size_t>(threads, 1);
    rows.scores.reserve(c.heads * (capacity + parts));
    rows.maximum.reserve(parts * c.heads);
    rows.total.reserve(parts * c.heads);
    rows.out.reserve(parts * c.heads * c.valueDim);
    rows.weights.reserve(parts);
}

void Activations::reserveBatch(std::size_t tokens) {
    if (tokens <= batch) return;
    const ModelConfig& c = *config;
    const std::size_t e = c.embedding;
    batch = tokens;
    x.resize(tokens * e);
    normed.resize(tokens * e);
    attention.resize(tokens * std::max(c.heads * c.valueDim, e));
    projected.resize(tokens * e);
    query.resize(tokens * c.heads * c.headDim);
    key.resize(tokens * c.kvHeads * c.headDim);
    value.resize(tokens * c.kvHeads * c.valueDim);
    gate.resize(tokens * c.feedForward);
    up.resize(tokens * c.feedForward);
    ropeGlobal.resize(tokens);
    ropeLocal.resize(tokens);
    if (c.convKernel > 0) convInput.resize(tokens * 3 * e);
    if (c.perLayerEmbedding > 0) {
        perLayerInputs.resize(tokens * c.layers * c.perLayerEmbedding);
        perLayerGate.resize(tokens * c.perLayerEmbedding);
    }
    if (c.altupStreams > 0) {
        streams.resize(c.altupStreams * tokens * e);
        predictions.resize(c.altupStreams * tokens * e);
        laurel.resize(tokens * e);
        laurelRank.resize(tokens * c.laurelRank);
    }
}

Transformer::Transformer(const GgufFile& file, std::int64_t contextTokens, std::size_t threads)
    : config_(readModelConfig(file, contextTokens)), weights_(loadModelWeights(file, config_)),
      globalRope_{config_.ropeLayout, config_.ropeDims,    config_.ropeBase, config_.ropeFreqScale,
                  config_.ropeMagnitude, weights_.ropeFactors, config_.yarn},
      // Frequency factors and YaRN stretch the global layers' long range; sliding layers never reach it.
      localRope_{config_.ropeLayout, config_.ropeDimsLocal, config_.ropeBaseLocal, config_.ropeFreqScaleLocal,
                 config_.ropeMagnitude, config_.slidingWindow > 0 ? std::span<const float>{} : weights_.ropeFactors, {}},
      pool_(std::make_unique<ThreadPool>(threads)) {
    for (std::size_t l = 0; l < config_.layers; ++l) {
        const LayerShape& s = config_.shape(l);
        if (!s.attends() || s.kvSource == l) lastCacheWriter_ = l;   // convolutions keep state too
    }
}

Transformer::~Transformer() = default;

std::span<const float> Transformer::forward(std::int32_t token, KvCache& cache, Activations& activations) const {
    return forwardBatch(std::span(&token, 1), cache, activations);
}

void Transformer::multiply(std::initializer_list<MatrixProductJob> jobs, const float* input, std::size_t inputWidth,
                           Activations& a, bool prepared) const {
    multiplyMatrices(*pool_, kernels(), jobs, input, inputWidth, a.batch, a.scratch, prepared);
}

void Transformer::normalise(const std::vector<float>& weight, const float* input, Activations& a) const {
    const std::size_t e = config_.embedding;
    eachToken(a.batch, [&](std::size_t t) {
        std::copy_n(input + t * e, e, a.normed.data() + t * e);
        rmsNorm(std::span(a.normed.data() + t * e, e), weight, config_.normEpsilon);
    });
}

std::span<const float> Transformer::forwardBatch(std::span<const std::int32_t> tokens, KvCache& cache,
                                                 Activations& a, GivenEmbeddings given) const {
    // Usually only the last token's logits are wanted.
    const std::size_t rows = a.everyLogit ? tokens.size() : 1;
    run(tokens, cache, a, rows, given);
    const std::size_t e = config_.embedding, vocabulary = config_.vocabulary, from = a.batch - rows;
    const Kernels& k = kernels();
    a.logits.resize(rows * vocabulary);
    eachToken(rows, [&](std::size_t r) {
        rmsNorm(std::span(a.x.data() + (from + r) * e, e), weights_.outputNorm, config_.normEpsilon);
    });
    // The tasks that make the logits cap them (a tangent for each of up to 262,144 logits would take
    // milliseconds on one thread).
    const MatrixProductJob output{&weights_.output, a.logits.data(), vocabulary, std::max(config_.finalSoftCap, 0.0f)};
    multiplyMatrices(*pool_, k, std::span(&output, 1), a.x.data() + from * e, e, rows, a.scratch);
    return a.logits;
}

void Transformer::prefill(std::span<const std::int32_t> tokens, KvCache& cache, Activations& a,
                          GivenEmbeddings given) const {
    run(tokens, cache, a, 0, given);
}

void Transformer::run(std::span<const std::int32_t> tokens, KvCache& cache, Activations& a, std::size_t rows,
                      GivenEmbeddings given) const {
    for (const std::int32_t token : tokens) {
        if (token < 0 || static_cast<std::size_t>(token) >= config_.vocabulary) {
            throw LmError(ErrorFamily::conversation, ErrorKind::outOfRange,
                          "Token " + std::to_string(token) + " is beyond the model's vocabulary.");
        }
    }
    const std::size_t first = cache.length(), n = tokens.size(), e = config_.embedding;
    if (n == 0) throw LmError(ErrorFamily::conversation, ErrorKind::invalidArgument, "No tokens to run.");
    if (first + n > cache.capacity()) {
        throw LmError(ErrorFamily::conversation, ErrorKind::contextWindowExceeded,
                      "The conversation is longer than the context window.");
    }
    if (given.bothWays && (given.first != 0 || given.count != n)) {
        throw LmError(ErrorFamily::conversation, ErrorKind::invalidArgument,
                      "An image seen both ways must fill its batch.");
    }
    a.reserveBatch(n);
    a.batch = n;
    a.bothWays = given.bothWays;
    const Kernels& k = kernels();
    eachToken(n, [&](std::size_t t) {
        const std::span<float> x(a.x.data() + t * e, e);
        if (t >= given.first && t - given.first < given.count) {
            std::copy_n(given.rows + (t - given.first) * e, e, x.data());
        } else {
            k.row(weights_.tokenEmbedding, static_cast<std::size_t>(tokens[t]), x.data());
            if (config_.scaleEmbeddings) scaleInPlace(x, std::sqrt(static_cast<float>(e)));
        }
        ropeAngles(globalRope_, first + t, a.ropeGlobal[t]);
        if (config_.slidingWindow > 0) ropeAngles(localRope_, first + t, a.ropeLocal[t]);
    });
    if (config_.perLayerEmbedding > 0) perLayerInputs(tokens, rows, a);

    // Layers after the last one that writes the cache (the shared tails of Gemma 3n and 4) only lead
    // to the logits, so the other tokens stop before them.
    if (config_.altupStreams > 0) {
        altUpLayers(first, rows, cache, a);
    } else {
        const std::size_t tail = lastCacheWriter_ + 1;
        for (std::size_t l = 0; l < tail; ++l) block(l, first, cache, a);
        if (rows > 0) {
            if (tail < config_.layers && rows < n) keepLastTokens(rows, a);
            for (std::size_t l = tail; l < config_.layers; ++l) block(l, first + n - a.batch, cache, a);
        }
    }
    cache.append(n);
}

// Moves the batch's last `kept` tokens (their residual, rotations and per-layer inputs) to its front
// and runs on with them alone.
void Transformer::keepLastTokens(std::size_t kept, Activations& a) const {
    const std::size_t e = config_.embedding, dropped = a.batch - kept;
    const std::size_t perLayer = config_.perLayerEmbedding * config_.layers;
    for (std::size_t t = 0; t < kept; ++t) {
        std::copy_n(a.x.data() + (dropped + t) * e, e, a.x.data() + t * e);
        a.ropeGlobal[t] = a.ropeGlobal[dropped + t];
        a.ropeLocal[t] = a.ropeLocal[dropped + t];
        if (perLayer > 0) {
            std::copy_n(a.perLayerInputs.data() + (dropped + t) * perLayer, perLayer, a.perLayerInputs.data() + t * perLayer);
        }
    }
    a.batch = kept;
}

// A pre-norm residual block: x += attention(norm(x)) (or a convolution); x += feedForward(norm(x)), with
// the optional post-norms of the Gemma 2 to 4 blocks applied to each branch before it is added, then
// Gemma 4's per-layer token input and output scale.
void Transformer::block(std::size_t l, std::size_t first, KvCache& cache, Activations& a) const {
    const LayerWeights& layer = weights_.layers[l];
    const std::size_t n = a.batch, e = config_.embedding;
    const auto addBranch = [&](const std::vector<float>& postNorm) {
        eachToken(n, [&](std::size_t t) {
            const std::span<float> branch(a.projected.data() + t * e, e);
            if (!postNorm.empty()) rmsNorm(branch, postNorm, config_.normEpsilon);
            addInPlace(std::span(a.x.data() + t * e, e), branch);
        });
    };
    normalise(layer.attentionNorm, a.x.data(), a);
    if (config_.shape(l).attends()) attention(l, first, cache, a);
    else shortConvolution(l, first, cache, a);
    addBranch(layer.postAttentionNorm);
    normalise(layer.feedForwardNorm, a.x.data(), a);
    feedForward(l, a);
    addBranch(layer.postFeedForwardNorm);
    if (config_.perLayerEmbedding > 0) {
        perLayerBranch(l, a.x.data(), a);
        addBranch({});
    }
    if (layer.outputScale != 1.0f) {
        eachToken(n, [&](std::size_t t) { scaleInPlace(std::span(a.x.data() + t * e, e), layer.outputScale); });
    }
}

// Gated feed-forward: down(act(gate(x)) * up(x)). Gemma 3n's early layers first keep only the gate
// values well above the mean (a Gaussian top-k).
void Transformer::feedForward(std::size_t l, Activations& a) const {
    const LayerWeights& layer = weights_.layers[l];
    const std::size_t n = config_.shape(l).feedForward;
    WeightMatrix gate = layer.gate, up = layer.up;
    if (layer.hasFusedGateUp) {
        // The fused matrix's first half of rows is the gate, the second the up projection.
        gate = up = layer.fusedGateUp;
        gate.rows = up.rows = n;
        up.data += n * up.rowBytes;
    }
    const bool gelu = config_.activation == FeedForwardActivation::geluTanh;
    // A decoded token activates and quantises its share of the values in the same tasks that compute them,
    // unless the layer first needs all of them (the sparse layers' top-k).
    if (a.batch == 1 && l >= config_.sparseLayers &&
        multiplyGated(*pool_, kernels(), gate, &up, a.normed.data(), gelu, a.gate.data(), a.up.data(), layer.down.type, a.scratch)) {
        multiply({{&layer.down, a.projected.data(), config_.embedding}}, a.gate.data(), n, a, true);
        return;
    }
    multiply({{&gate, a.gate.data(), n}, {&up, a.up.data(), n}}, a.normed, config_.embedding, a);
    eachToken(a.batch, [&](std::size_t t) {
        float* g = a.gate.data() + t * n;
        const float* u = a.up.data() + t * n;
        if (l < config_.sparseLayers) sparsify(std::span(g, n), config_.sparsityMultiplier);
        kernels().gatedActivation(g, u, n, gelu);
    });
    multiply({{&layer.down, a.projected.data(), config_.embedding}}, a.gate, n, a);
}

}  // namespace velmora::lm
