#include "vision/vision_tower.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

#include "lm/attention.h"
#include "lm/error.h"
#include "lm/kernels.h"
#include "lm/matrix_product.h"
#include "lm/ops.h"
#include "lm/panel_product.h"
#include "lm/thread_pool.h"
#include "model/tensor_loader.h"

namespace velmora::lm::vision {

namespace {

[[noreturn]] void invalidImage(const std::string& message) {
    throw LmError(ErrorFamily::message, ErrorKind::invalidArgument, message);
}

// A matrix whose input and output may be clamped to ranges the file gives (Gemma's clippable linears).
struct Linear {
    WeightMatrix weights;
    float inLow = -FLT_MAX, inHigh = FLT_MAX, outLow = -FLT_MAX, outHigh = FLT_MAX;
    bool clampsInput() const { return inLow > -FLT_MAX || inHigh < FLT_MAX; }
    bool clampsOutput() const { return outLow > -FLT_MAX || outHigh < FLT_MAX; }
};

Linear linear(const TensorLoader& load, const std::string& base, std::size_t columns, std::size_t rows) {
    Linear l{load.matrix(base + ".weight", columns, rows)};
    const auto bound = [&](const char* suffix, float& value) {
        if (!load.has(base + suffix)) return;
        value = load.floats(base + suffix, {1})[0];
        if (std::isnan(value)) load.malformed("tensor " + base + suffix + " is not a number");
    };
    bound(".input_min", l.inLow);
    bound(".input_max", l.inHigh);
    bound(".output_min", l.outLow);
    bound(".output_max", l.outHigh);
    return l;
}

struct Layer {
    std::vector<float> inputNorm, queryNorm, keyNorm, postAttentionNorm, feedForwardNorm, postFeedForwardNorm;
    Linear query, key, value, output, gate, up, down;
    float outputScale = 1.0f;
};

// Floats left unset: every value is written before it is read, and zeroing some hundred megabytes on
// one thread first would cost more than a layer's attention.
class Floats {
public:
    void resize(std::size_t n) {
        if (n <= size_) return;
        values_ = std::make_unique_for_overwrite<float[]>(n);
        size_ = n;
    }
    float* data() const { return values_.get(); }
    float& operator[](std::size_t i) const { return values_[i]; }

private:
    std::unique_ptr<float[]> values_;
    std::size_t size_ = 0;
};

// Per-encode buffers: a row per patch (or token) each; encoderScratchBytes counts them.
struct Buffers {
    Floats x, normed, query, key, value, attention, branch, gate, up, clamped;
    MatrixProductScratch scratch;
};

// Gemma 4's ViT and projector.
class Gemma4Tower final : public VisionTower {
public:
    Gemma4Tower(const GgufFile& file, const ProjectorConfig& projectorConfig, std::size_t threads);
    const ProjectorConfig& config() const override { return config_; }
    ImageEmbeddings run(const RgbImage& image, const std::atomic<bool>* cancelled) const override;
    std::size_t scratchBytes(int tokenBudget) const override;

private:
    ProjectorConfig config_;
    WeightMatrix patchEmbedding;   // a row per output channel: channel, then row, then column of the patch
    WeightMatrix positions;        // rows [0, slots): by column; [slots, 2 slots): by row
    std::vector<Layer> layers;
    std::vector<float> standardBias, standardScale;   // empty: none
    Linear projection;
    Rope rope;
    std::unique_ptr<ThreadPool> pool;

    void apply(const Linear& l, const float* input, std::size_t tokens, float* out, Buffers& b) const;
    // Linears of one input (each output as wide as its rows) in one product where they clamp the input
    // alike, so they share its copy and their rows are spread over the threads together.
    void applyAll(std::initializer_list<std::pair<const Linear*, float*>> linears, const float* input, std::size_t tokens,
                  Buffers& b) const;
    void attend(const Layer& weights, std::size_t gridWidth, std::size_t patches, const std::vector<RopeAngles>& angles,
                Buffers& b) const;
    void layer(const Layer& weights, std::size_t gridWidth, std::size_t patches, const std::vector<RopeAngles>& angles,
               Buffers& b) const;
};

Gemma4Tower::Gemma4Tower(const GgufFile& file, const ProjectorConfig& projectorConfig, std::size_t threads)
    : config_(projectorConfig) {
    const ProjectorConfig& c = config_;
    const TensorLoader load(file, "projector");
    const std::size_t e = c.embedding, p = c.patchSize;
    const auto& patch = load.require("v.patch_embd.weight");
    if (patch.dims != std::vector<std::uint64_t>{p, p, 3, e}) load.malformed("tensor v.patch_embd.weight does not fit the patch size");
    patchEmbedding = WeightMatrix{patch.type, patch.data, 3 * p * p, e, static_cast<std::size_t>(patch.byteSize / e)};
    const auto& table = load.require("v.position_embd.weight");
    positions = WeightMatrix{table.type, table.data, e, 2 * c.positionSlots,
                             static_cast<std::size_t>(table.byteSize / (2 * c.positionSlots))};
    for (std::size_t i = 0; i < c.layers; ++i) {
        const std::string b = "v.blk." + std::to_string(i) + ".";
        Layer l;
        l.inputNorm = load.vector(b + "ln1.weight", e);
        l.query = linear(load, b + "attn_q", e, e);
        l.key = linear(load, b + "attn_k", e, e);
        l.value = linear(load, b + "attn_v", e, e);
        l.queryNorm = load.vector(b + "attn_q_norm.weight", c.headDim);
        l.keyNorm = load.vector(b + "attn_k_norm.weight", c.headDim);
        l.output = linear(load, b + "attn_out", e, e);
        l.postAttentionNorm = load.vector(b + "attn_post_norm.weight", e);
        l.feedForwardNorm = load.vector(b + "ln2.weight", e);
        l.gate = linear(load, b + "ffn_gate", e, c.feedForward);
        l.up = linear(load, b + "ffn_up", e, c.feedForward);
        l.down = linear(load, b + "ffn_down", c.feedForward, e);
        l.postFeedForwardNorm = load.vector(b + "ffn_post_norm.weight", e);
        if (load.has(b + "out_scale.weight")) {
            l.outputScale = load.floats(b + "out_scale.weight", {1})[0];
            if (!std::isfinite(l.outputScale)) load.malformed("tensor " + b + "out_scale.weight is not a finite number");
        }
        layers.push_back(std::move(l));
    }
    standardBias = load.optionalVector("v.std_bias", e);
    standardScale = load.optionalVector("v.std_scale", e);
    if (standardBias.empty() != standardScale.empty()) load.malformed("it has only one of v.std_bias and v.std_scale");
    projection = linear(load, "mm.input_projection", e, c.textEmbedding);
    rope = Rope{RopeLayout::halves, c.headDim / 2, c.ropeBase, 1.0f, 1.0f, {}, {}};
    pool = std::make_unique<ThreadPool>(threads);
}

std::size_t Gemma4Tower::scratchBytes(int tokenBudget) const {
    std::size_t clamped = projection.clampsInput() ? projection.weights.columns : 0;
    for (const Layer& l : layers) {
        for (const Linear* linear : {&l.query, &l.key, &l.value, &l.output, &l.gate, &l.up, &l.down}) {
            if (linear->clampsInput()) clamped = std::max(clamped, linear->weights.columns);
        }
    }
    return encoderScratchBytes(config_, tokenBudget, pool->size(), clamped);
}

void Gemma4Tower::apply(const Linear& l, const float* input, std::size_t tokens, float* out, Buffers& b) const {
    applyAll({{&l, out}}, input, tokens, b);
}

void Gemma4Tower::applyAll(std::initializer_list<std::pair<const Linear*, float*>> linears, const float* input,
                                    std::size_t tokens, Buffers& b) const {
    const Linear& first = *linears.begin()->first;
    const bool alike = std::all_of(linears.begin(), linears.end(), [&](const auto& l) {
        return l.first->inLow == first.inLow && l.first->inHigh == first.inHigh;
    });
    if (!alike) {
        for (const auto& [l, out] : linears) applyAll({{l, out}}, input, tokens, b);
        return;
    }
    const std::size_t columns = first.weights.columns;
    if (first.clampsInput()) {
        b.clamped.resize(tokens * columns);
        pool->parallelFor(tokens, [&](std::size_t t) {
            for (std::size_t i = 0; i < columns; ++i) b.clamped[t * columns + i] = std::clamp(input[t * columns + i], first.inLow, first.inHigh);
        });
        input = b.clamped.data();
    }
    std::vector<MatrixProductJob> jobs;
    for (const auto& [l, out] : linears) jobs.push_back({&l->weights, out, l->weights.rows});
    multiplyMatrices(*pool, kernels(), jobs, input, columns, tokens, b.scratch);
    for (const auto& linear : linears) {
        const Linear* l = linear.first;
        float* out = linear.second;
        if (!l->clampsOutput()) continue;
        const std::size_t rows = l->weights.rows;
        pool->parallelFor(tokens, [&](std::size_t t) {
            for (std::size_t i = 0; i < rows; ++i) out[t * rows + i] = std::clamp(out[t * rows + i], l->outLow, l->outHigh);
        });
    }
}

// Every patch attends to every patch (no mask), in tiles of queries with a running softmax.
void Gemma4Tower::attend(const Layer& l, std::size_t gridWidth, std::size_t patches,
                                  const std::vector<RopeAngles>& angles, Buffers& b) const {
    const std::size_t e = config_.embedding, d = config_.headDim, half = d / 2;
    pool->parallelFor(patches, [&](std::size_t t) {
        const std::size_t column = t % gridWidth, row = t / gridWidth;
        for (std::size_t h = 0; h < config_.heads; ++h) {
            float* q = b.query.data() + t * e + h * d;
            float* k = b.key.data() + t * e + h * d;
            rmsNorm(std::span(q, d), l.queryNorm, config_.epsilon);
            rmsNorm(std::span(k, d), l.keyNorm, config_.epsilon);
            rmsNormPlain(std::span(b.value.data() + t * e + h * d, d), config_.epsilon);
            // The first half of a head turns with the patch's column, the second with its row.
            for (float* head : {q, k}) {
                applyRope(rope, angles[column], std::span(head, half));
                applyRope(rope, angles[row], std::span(head + half, half));
            }
        }
    });
    const AttentionProblem problem{b.query.data(), e, patches, 0, b.key.data(), e, b.value.data(), e,
                                   config_.heads, config_.heads, d, d, 0, 0.0f, b.attention.data(), e};
    attendByTiles(*pool, kernels(), problem, AttentionMask::none);
}

// A pre-norm block with norms after each branch too: x += norm(attention(norm(x))); x += norm(ffn(norm(x)));
// then the whole stream times the layer's scale.
void Gemma4Tower::layer(const Layer& l, std::size_t gridWidth, std::size_t patches,
                                 const std::vector<RopeAngles>& angles, Buffers& b) const {
    const std::size_t e = config_.embedding, f = config_.feedForward;
    const auto normalise = [&](const std::vector<float>& weight) {
        pool->parallelFor(patches, [&](std::size_t t) {
            std::copy_n(b.x.data() + t * e, e, b.normed.data() + t * e);
            rmsNorm(std::span(b.normed.data() + t * e, e), weight, config_.epsilon);
        });
    };
    const auto addBranch = [&](const std::vector<float>& postNorm) {
        pool->parallelFor(patches, [&](std::size_t t) {
            const std::span<float> branch(b.branch.data() + t * e, e);
            rmsNorm(branch, postNorm, config_.epsilon);
            addInPlace(std::span(b.x.data() + t * e, e), branch);
        });
    };
    normalise(l.inputNorm);
    applyAll({{&l.query, b.query.data()}, {&l.key, b.key.data()}, {&l.value, b.value.data()}}, b.normed.data(), patches, b);
    attend(l, gridWidth, patches, angles, b);
    apply(l.output, b.attention.data(), patches, b.branch.data(), b);
    addBranch(l.postAttentionNorm);
    normalise(l.feedForwardNorm);
    applyAll({{&l.gate, b.gate.data()}, {&l.up, b.up.data()}}, b.normed.data(), patches, b);
    const Kernels& k = kernels();
    pool->parallelFor(patches, [&](std::size_t t) { k.gatedActivation(b.gate.data() + t * f, b.up.data() + t * f, f, true); });
    apply(l.down, b.gate.data(), patches, b.branch.data(), b);
    addBranch(l.postFeedForwardNorm);
    if (l.outputScale != 1.0f) {
        pool->parallelFor(patches, [&](std::size_t t) { scaleInPlace(std::span(b.x.data() + t * e, e), l.outputScale); });
    }
}

ImageEmbeddings Gemma4Tower::run(const RgbImage& image, const std::atomic<bool>* cancelled) const {
    const ProjectorConfig& c = config_;
    const std::size_t p = c.patchSize, e = c.embedding, step = p * c.poolKernel;
    const auto width = static_cast<std::size_t>(image.width), height = static_cast<std::size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != width * height * 3) {
        invalidImage("The image's pixels do not match its size.");
    }
    if (width % step != 0 || height % step != 0) invalidImage("The image is not at a size the vision encoder takes.");
    const std::size_t gridWidth = width / p, gridHeight = height / p, patches = gridWidth * gridHeight;
    if (gridWidth > c.positionSlots || gridHeight > c.positionSlots) {
        invalidImage("The image is too large for this model's vision encoder.");
    }

    Buffers b;
    b.scratch.quantisedPrefill = true;
    const std::size_t patchValues = 3 * p * p;
    // Each patch as one row (channel, then row, then column), scaled from bytes to [-1, 1] after the
    // file's normalisation.
    b.normed.resize(patches * std::max(patchValues, e));
    pool->parallelFor(patches, [&](std::size_t t) {
        const std::size_t top = (t / gridWidth) * p, left = (t % gridWidth) * p;
        float* row = b.normed.data() + t * patchValues;
        for (std::size_t ch = 0; ch < 3; ++ch) {
            for (std::size_t y = 0; y < p; ++y) {
                for (std::size_t x = 0; x < p; ++x) {
                    const float v = image.pixels[((top + y) * width + left + x) * 3 + ch] / 255.0f;
                    row[(ch * p + y) * p + x] = (v - c.mean[ch]) / c.deviation[ch] * 2.0f - 1.0f;
                }
            }
        }
    });
    b.x.resize(patches * e);
    const MatrixProductJob embed{&patchEmbedding, b.x.data(), e};
    multiplyMatrices(*pool, kernels(), std::span(&embed, 1), b.normed.data(), patchValues, patches, b.scratch);
    pool->parallelFor(patches, [&](std::size_t t) {
        thread_local std::vector<float> position;
        position.resize(e);
        const std::span<float> x(b.x.data() + t * e, e);
        kernels().row(positions, t % gridWidth, position.data());
        addInPlace(x, position);
        kernels().row(positions, c.positionSlots + t / gridWidth, position.data());
        addInPlace(x, position);
    });

    std::vector<RopeAngles> angles(std::max(gridWidth, gridHeight));
    for (std::size_t i = 0; i < angles.size(); ++i) ropeAngles(rope, i, angles[i]);
    for (auto* buffer : {&b.query, &b.key, &b.value, &b.attention, &b.branch}) {
        buffer->resize(patches * e);
    }
    b.gate.resize(patches * c.feedForward);
    b.up.resize(patches * c.feedForward);
    for (const Layer& l : layers) {
        throwIfCancelled(cancelled);
        layer(l, gridWidth, patches, angles, b);
    }
    throwIfCancelled(cancelled);

    // Each kernel x kernel square of patches becomes one token: their mean, scaled up by sqrt(width).
    ImageEmbeddings result;
    result.gridWidth = gridWidth / c.poolKernel;
    result.gridHeight = gridHeight / c.poolKernel;
    result.tokens = result.gridWidth * result.gridHeight;
    result.width = c.textEmbedding;
    const Floats& pooled = b.normed;
    const float scale = std::sqrt(static_cast<float>(e)) / static_cast<float>(c.poolKernel * c.poolKernel);
    pool->parallelFor(result.tokens, [&](std::size_t token) {
        float* out = pooled.data() + token * e;
        std::fill_n(out, e, 0.0f);
        const std::size_t top = (token / result.gridWidth) * c.poolKernel, left = (token % result.gridWidth) * c.poolKernel;
        for (std::size_t y = top; y < top + c.poolKernel; ++y) {
            for (std::size_t x = left; x < left + c.poolKernel; ++x) addInPlace(std::span(out, e), std::span(b.x.data() + (y * gridWidth + x) * e, e));
        }
        for (std::size_t i = 0; i < e; ++i) {
            out[i] *= scale;
            if (!standardBias.empty()) out[i] = (out[i] - standardBias[i]) * standardScale[i];
        }
        rmsNormPlain(std::span(out, e), c.epsilon);
    });
    result.values.resize(result.tokens * result.width);
    apply(projection, pooled.data(), result.tokens, result.values.data(), b);
    return result;
}

}  // namespace

std::size_t encoderScratchBytes(const ProjectorConfig& c, int tokenBudget, std::size_t threads,
                                std::size_t clampedInputWidth) {
    const std::size_t tokens = static_cast<std::size_t>(std::max(tokenBudget, 1));
    const std::size_t patches = tokens * c.poolKernel * c.poolKernel, e = c.embedding, f = c.feedForward;
    const std::size_t patchValues = 3 * c.patchSize * c.patchSize;
    const std::size_t widest = std::max({patchValues, e, f});
    const std::size_t paddedPatches = (patches + kPanelTokens - 1) / kPanelTokens * kPanelTokens;
    // The products' copy of their input grows to the feed-forward width while the narrower copy it
    // replaces is still held.
    const std::size_t narrower = std::max(patchValues, e);
    const std::size_t growing = f > narrower ? narrower : 0;
    threads = std::max<std::size_t>(threads, 1);
    std::size_t floats = patches * std::max(patchValues, e)   // normed: the patches' pixels, later the pooled tokens
                         + 6 * patches * e                    // x, query, key, value, attention, branch
                         + 2 * patches * f                    // gate, up
                         + patches * clampedInputWidth
                         // The products' inputs, packed or quantised (no wider than floats), and each
                         // thread's panel of weights.
                         + paddedPatches * (widest + growing) + threads * kPanelRows * widest
                         + tokens * c.textEmbedding           // the embeddings returned
                         + threads * e;                       // each thread's position row
    return floats * sizeof(float) + threads * tileScratchBytes(c.heads, c.heads, c.headDim, c.headDim, AttentionMask::none) +
           patches * c.patchSize * c.patchSize * 3;           // the resized picture
}

std::unique_ptr<VisionTower> makeGemma4Tower(const GgufFile& file, const ProjectorConfig& config, std::size_t threads) {
    return std::make_unique<Gemma4Tower>(file, config, threads);
}

}  // namespace velmora::lm::vision
