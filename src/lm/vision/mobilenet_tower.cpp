// Gemma 3n's vision tower: a convolutional stem, stages of edge-residual, universal inverted-residual
// and multi-query attention blocks, the last two stages' outputs fused at the finer one's scale and
// pooled to the token grid, then the projection into the text model.
#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <optional>
#include <string>

#include "lm/attention.h"
#include "lm/error.h"
#include "lm/ops.h"
#include "lm/panel_product.h"
#include "model/tensor_loader.h"
#include "vision/feature_maps.h"
#include "vision/vision_tower.h"

namespace velmora::lm::vision {

namespace {

constexpr std::size_t kStages = 4;
// The fused map is pooled down to this many tokens a side when it is larger.
constexpr std::size_t kTokenGridSide = 16;
// Attention blocks read their keys and values at half the resolution when they have down-convolutions.
constexpr std::size_t kKeyStride = 2;

enum class BlockKind { edgeResidual, invertedResidual, attention };

// The tensors of one block; those a block kind does not use stay empty (an empty norm is no norm).
struct Block {
    BlockKind kind = BlockKind::invertedResidual;
    std::size_t stride = 1;
    // Edge residual: a dense expansion, then a 1x1 projection. Inverted residual: depthwise start,
    // 1x1 expansion, depthwise middle (where it downsamples), 1x1 projection, each optional.
    std::optional<DenseConvolution> denseExpand;
    std::optional<DepthwiseConvolution> start, middle;
    std::optional<WeightMatrix> expand, project;
    std::vector<float> startNorm, expandNorm, middleNorm, projectNorm, layerScale;
    // Attention.
    std::vector<float> norm, keyNorm, valueNorm;
    WeightMatrix query, key, value, output;
    std::optional<DepthwiseConvolution> keyDown, valueDown;
    std::size_t heads = 0;
};

// Reads tensors with their shapes checked against the map the tower has made so far.
class BlockReader {
public:
    explicit BlockReader(const GgufFile& file) : load_(file, "projector") {}
    const TensorLoader& load() const { return load_; }

    bool has(const std::string& name) const { return load_.has(name); }
    std::vector<float> norm(const std::string& name, std::size_t channels) const { return load_.optionalVector(name, channels); }
    // A [1, 1, channels, 1] tensor (a layer scale or a bias) as a vector; empty when absent.
    std::vector<float> perChannel(const std::string& name, std::size_t channels) const {
        return has(name) ? load_.floats(name, {1, 1, channels, 1}) : std::vector<float>{};
    }
    // A 1x1 convolution from `in` channels: its output channel count is the file's.
    WeightMatrix pointwise(const std::string& name, std::size_t in) const {
        const auto& t = load_.require(name);
        if (t.dims.size() != 4 || t.dims[0] != 1 || t.dims[1] != 1 || t.dims[2] != in || t.dims[3] == 0 || t.dims[3] > 65536) {
            load_.malformed("tensor " + name + " is not a 1x1 convolution from " + std::to_string(in) + " channels");
        }
        return matrixOf(t, in);
    }
    DenseConvolution dense(const std::string& name, std::size_t in) const {
        const auto& t = load_.require(name);
        if (t.dims.size() != 4 || t.dims[0] != t.dims[1] || t.dims[0] % 2 == 0 || t.dims[0] > 7 || t.dims[2] != in ||
            t.dims[3] == 0 || t.dims[3] > 65536) {
            load_.malformed("tensor " + name + " is not a square convolution of odd size from " + std::to_string(in) + " channels");
        }
        const auto k = static_cast<std::size_t>(t.dims[0]);
        return {matrixOf(t, k * k * in), k};
    }
    DepthwiseConvolution depthwise(const std::string& name, std::size_t channels) const {
        const auto& t = load_.require(name);
        if (t.dims.size() != 4 || t.dims[0] != t.dims[1] || t.dims[0] % 2 == 0 || t.dims[0] > 7 || t.dims[2] != 1 ||
            t.dims[3] != channels) {
            load_.malformed("tensor " + name + " is not a depthwise convolution of odd size over " + std::to_string(channels) +
                            " channels");
        }
        const auto k = static_cast<std::size_t>(t.dims[0]);
        const auto file = load_.floats(name, t.dims);   // per channel: its kernel, row by row
        DepthwiseConvolution conv{std::vector<float>(file.size()), k, channels};
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::size_t i = 0; i < k * k; ++i) conv.taps[i * channels + c] = file[c * k * k + i];
        }
        return conv;
    }

private:
    WeightMatrix matrixOf(const GgufTensorInfo& t, std::size_t columns) const {
        const auto rows = static_cast<std::size_t>(t.dims[3]);
        if (t.type != TensorType::f32 && t.type != TensorType::f16 && t.type != TensorType::bf16) {
            load_.malformed("tensor " + t.name + " is not in a float format");
        }
        return WeightMatrix{t.type, t.data, columns, rows, static_cast<std::size_t>(t.byteSize / rows)};
    }

    TensorLoader load_;
};

// A map's shape while the blocks are read: the file's blocks must fit the maps they get, and no map may
// outgrow kMostMapValues (the real tower's largest holds some twenty million values).
constexpr std::size_t kMostMapValues = std::size_t{1} << 28;

struct Shape {
    std::size_t side = 0, channels = 0;
    std::size_t largest = 0;   // values in the largest map made so far
    void made(std::size_t mapSide, std::size_t mapChannels) { largest = std::max(largest, mapSide * mapSide * mapChannels); }
};

// A run's allocations followed on shapes alone, in floats: maps take and give back buffers as
// SpareBuffers does (which keeps every buffer until the run ends); the steps' vectors grow as
// std::vector does, the old buffer still held while the new one is filled.
class MobileNetLedger {
public:
    static constexpr std::size_t kNone = ~std::size_t{0};
    struct Map {
        std::size_t side = 0, channels = 0;
        std::size_t buffer = kNone;
    };

    void hold(std::size_t floats) {
        current_ += floats;
        peak_ = std::max(peak_, current_);
    }
    void release(std::size_t floats) { current_ -= floats; }
    std::size_t peak() const { return peak_; }
    std::size_t widestProduct() const { return widest_; }
    std::size_t tileBytes() const { return tiles_; }

    Map make(std::size_t side, std::size_t channels) {
        const std::size_t values = side * side * channels;
        std::size_t best = kNone;
        for (std::size_t i = 0; i < buffers_.size(); ++i) {
            if (!buffers_[i].second && buffers_[i].first >= values && (best == kNone || buffers_[i].first < buffers_[best].first)) {
                best = i;
            }
        }
        if (best == kNone) {
            best = buffers_.size();
            buffers_.emplace_back(values, false);
            hold(values);
        }
        buffers_[best].second = true;
        return {side, channels, best};
    }
    void drop(Map& map) {
        if (map.buffer != kNone) buffers_[map.buffer].second = false;
        map.buffer = kNone;
    }
    // Replaces `map` by `next`, giving back its buffer after the next one was taken.
    void replace(Map& map, Map next) {
        drop(map);
        map = next;
    }

    void product(std::size_t tokens, std::size_t columns) {
        widest_ = std::max(widest_, columns);
        if (tokens >= kTileMinTokens) resize(packed_, packedTokensSize(tokens, columns));
    }
    Map pointwise(const WeightMatrix& weights, const Map& in) {
        Map out = make(in.side, weights.rows);
        product(in.side * in.side, in.channels);
        return out;
    }
    Map dense(const DenseConvolution& conv, const Map& in, std::size_t stride) {
        const std::size_t columns = in.channels * conv.kernel * conv.kernel, side = convolvedSide(in.side, conv.kernel, stride);
        Map out = make(side, conv.weights.rows);
        const std::size_t chunk = unrolledPixels(columns);
        for (std::size_t first = 0; first < side * side; first += chunk) {
            const std::size_t count = std::min(chunk, side * side - first);
            resize(unrolled_, count * columns);
            product(count, columns);
        }
        return out;
    }
    Map depthwise(const DepthwiseConvolution& conv, const Map& in, std::size_t stride) {
        return make(convolvedSide(in.side, conv.kernel, stride), in.channels);
    }
    Map copy(const Map& in) { return make(in.side, in.channels); }
    void gelu(const Map& map) {
        if (ones_.size >= map.channels) return;
        if (map.channels > ones_.capacity) {
            hold(map.channels);
            release(ones_.capacity);
            ones_.capacity = map.channels;
        }
        ones_.size = map.channels;
    }
    Map attend(const Map& queries, std::size_t headDim, std::size_t heads) {
        Map scaled = make(queries.side, queries.channels);
        Map out = make(queries.side, queries.channels);
        drop(scaled);
        tiles_ = std::max(tiles_, tileScratchBytes(heads, 1, headDim, headDim, AttentionMask::none));
        return out;
    }

private:
    struct Growing {
        std::size_t size = 0, capacity = 0;
    };
    void resize(Growing& v, std::size_t n) {
        if (n > v.capacity) {
            const std::size_t grown = std::max(2 * v.size, n);
            hold(grown);
            release(v.capacity);
            v.capacity = grown;
        }
        v.size = n;
    }

    std::vector<std::pair<std::size_t, bool>> buffers_;   // capacity, in use
    Growing unrolled_, packed_, ones_;
    std::size_t current_ = 0, peak_ = 0, widest_ = 0, tiles_ = 0;
};

class MobileNetTower final : public VisionTower {
public:
    MobileNetTower(const GgufFile& file, const ProjectorConfig& config, std::size_t threads);
    const ProjectorConfig& config() const override { return config_; }
    ImageEmbeddings run(const RgbImage& image, const std::atomic<bool>* cancelled) const override;
    // The same for any budget: every image becomes the same square.
    std::size_t scratchBytes(int) const override { return scratchBytes_; }

private:
    // What run() and runBlock() allocate, followed on shapes: a change to their maps changes these.
    std::size_t countScratch() const;
    MobileNetLedger::Map countBlock(const Block& block, MobileNetLedger::Map x, MobileNetLedger& ledger) const;
    Block readBlock(const BlockReader& read, const std::string& prefix, Shape& shape, std::size_t stride) const;
    FeatureMap runBlock(const Block& block, FeatureMap x, FeatureMapSteps& steps) const;

    ProjectorConfig config_;
    DenseConvolution stem;
    std::vector<float> stemBias, stemNorm;
    std::vector<Block> blocks;
    std::vector<std::size_t> fused;   // blocks whose outputs the fusion adapter reads
    std::optional<WeightMatrix> fuseExpand, fuseProject;
    std::vector<float> fuseExpandNorm, fuseProjectNorm, fuseNorm;
    std::vector<float> softEmbeddingNorm;
    WeightMatrix projection;
    std::unique_ptr<ThreadPool> pool;
    std::size_t scratchBytes_ = 0;
};

Block MobileNetTower::readBlock(const BlockReader& read, const std::string& p, Shape& shape, std::size_t stride) const {
    Block b;
    const std::size_t in = shape.channels;
    if (read.has(p + "conv_exp.weight")) {
        b.kind = BlockKind::edgeResidual;
        b.stride = stride;
        b.denseExpand = read.dense(p + "conv_exp.weight", in);
        if (b.denseExpand->kernel != 3) read.load().malformed("block " + p + " expands with a kernel other than 3x3");
        const std::size_t mid = b.denseExpand->weights.rows;
        b.expandNorm = read.norm(p + "bn1.weight", mid);
        b.project = read.pointwise(p + "conv_pwl.weight", mid);
        b.projectNorm = read.norm(p + "bn2.weight", b.project->rows);
        const std::size_t side = convolvedSide(shape.side, b.denseExpand->kernel, stride);
        shape.made(side, mid);
        shape.made(side, b.project->rows);
        shape.side = side;
        shape.channels = b.project->rows;
        return b;
    }
    if (read.has(p + "attn.query.proj.weight")) {
        b.kind = BlockKind::attention;
        b.norm = read.norm(p + "norm.weight", in);
        b.query = read.pointwise(p + "attn.query.proj.weight", in);
        for (auto [side, down, norm] : {std::tuple{"key", &b.keyDown, &b.keyNorm}, std::tuple{"value", &b.valueDown, &b.valueNorm}}) {
            const std::string base = p + "attn." + side + ".";
            if (!read.has(base + "down_conv.weight")) continue;
            *down = read.depthwise(base + "down_conv.weight", in);
            *norm = read.norm(base + "norm.weight", in);
        }
        if (b.keyDown.has_value() != b.valueDown.has_value()) {
            read.load().malformed("block " + p + " downsamples only one of its keys and values");
        }
        b.key = read.pointwise(p + "attn.key.proj.weight", in);
        b.value = read.pointwise(p + "attn.value.proj.weight", in);
        const std::size_t d = b.key.rows;
        if (b.value.rows != d || b.query.rows % d != 0) {
            read.load().malformed("block " + p + " has queries, keys and values of heads that differ");
        }
        b.heads = b.query.rows / d;
        b.output = read.pointwise(p + "attn.output.proj.weight", b.query.rows);
        if (b.output.rows != in) read.load().malformed("block " + p + " does not give back its input's channels");
        b.layerScale = read.perChannel(p + "layer_scale.gamma", in);
        shape.made(shape.side, b.query.rows);
        return b;
    }
    b.kind = BlockKind::invertedResidual;
    b.stride = stride;
    std::size_t channels = in;
    if (read.has(p + "dw_start.conv.weight")) {
        b.start = read.depthwise(p + "dw_start.conv.weight", channels);
        b.startNorm = read.norm(p + "dw_start.bn.weight", channels);
    }
    if (read.has(p + "pw_exp.conv.weight")) {
        b.expand = read.pointwise(p + "pw_exp.conv.weight", channels);
        channels = b.expand->rows;
        shape.made(shape.side, channels);
        b.expandNorm = read.norm(p + "pw_exp.bn.weight", channels);
    }
    std::size_t side = shape.side;
    if (read.has(p + "dw_mid.conv.weight")) {
        b.middle = read.depthwise(p + "dw_mid.conv.weight", channels);
        b.middleNorm = read.norm(p + "dw_mid.bn.weight", channels);
        side = convolvedSide(side, b.middle->kernel, stride);
    }
    if (read.has(p + "pw_proj.conv.weight")) {
        b.project = read.pointwise(p + "pw_proj.conv.weight", channels);
        channels = b.project->rows;
        b.projectNorm = read.norm(p + "pw_proj.bn.weight", channels);
    }
    b.layerScale = read.perChannel(p + "layer_scale.gamma", channels);
    shape.made(side, channels);
    shape.side = side;
    shape.channels = channels;
    return b;
}

MobileNetTower::MobileNetTower(const GgufFile& file, const ProjectorConfig& c, std::size_t threads) : config_(c) {
    const BlockReader read(file);
    stem = read.dense("v.conv_stem.conv.weight", 3);
    if (stem.kernel != 3) read.load().malformed("its stem's kernel is not 3x3");
    const std::size_t stemChannels = stem.weights.rows;
    stemBias = read.perChannel("v.conv_stem.conv.bias", stemChannels);
    stemNorm = read.norm("v.conv_stem.bn.weight", stemChannels);
    Shape shape{convolvedSide(c.imageSize, stem.kernel, 2), stemChannels};
    shape.made(c.imageSize, 3);
    shape.made(shape.side, stemChannels);

    // Blocks are numbered by stage and by place in it; a stage's first block halves the map.
    std::vector<std::size_t> stageEnds;
    std::vector<Shape> shapes;
    for (std::size_t stage = 0; stage < kStages; ++stage) {
        for (std::size_t i = 0;; ++i) {
            const std::string p = "v.blk." + std::to_string(stage) + "." + std::to_string(i) + ".";
            const bool found = read.has(p + "conv_exp.weight") || read.has(p + "attn.query.proj.weight") ||
                               read.has(p + "dw_start.conv.weight") || read.has(p + "pw_exp.conv.weight");
            if (!found) break;
            if (blocks.size() >= 1024) read.load().malformed("it has more blocks than any vision tower");
            blocks.push_back(readBlock(read, p, shape, i == 0 ? 2 : 1));
            shapes.push_back(shape);
        }
        if (!blocks.empty() && (stageEnds.empty() || stageEnds.back() != blocks.size() - 1)) stageEnds.push_back(blocks.size() - 1);
    }
    if (blocks.empty()) read.load().malformed("its vision tower has no blocks");
    if (stageEnds.size() >= kStages) fused = {stageEnds[2], stageEnds[3]};
    else fused = {blocks.size() - 1};

    // The fused maps are brought to the first one's size, which the later ones must divide.
    const std::size_t side = shapes[fused.front()].side;
    std::size_t channels = 0;
    for (std::size_t f : fused) {
        if (shapes[f].side == 0 || side % shapes[f].side != 0) read.load().malformed("its fused stages' sizes do not divide");
        channels += shapes[f].channels;
    }
    shape.made(side, channels);
    if (read.has("v.msfa.ffn.pw_exp.conv.weight")) {
        fuseExpand = read.pointwise("v.msfa.ffn.pw_exp.conv.weight", channels);
        channels = fuseExpand->rows;
        shape.made(side, channels);
        fuseExpandNorm = read.norm("v.msfa.ffn.pw_exp.bn.weight", channels);
    }
    if (read.has("v.msfa.ffn.pw_proj.conv.weight")) {
        fuseProject = read.pointwise("v.msfa.ffn.pw_proj.conv.weight", channels);
        channels = fuseProject->rows;
        fuseProjectNorm = read.norm("v.msfa.ffn.pw_proj.bn.weight", channels);
    }
    if (side > kTokenGridSide && side % kTokenGridSide != 0) read.load().malformed("its fused map does not pool to the token grid");
    const std::size_t grid = std::min(side, kTokenGridSide);
    fuseNorm = read.norm("v.msfa.norm.weight", channels);
    if (channels != c.embedding) read.load().malformed("its tower's output width is not its embedding length");
    if (shape.largest > kMostMapValues) read.load().malformed("its tower would make maps larger than any real one");
    if (grid * grid != c.imageTokens) {
        read.load().malformed("its tower makes " + std::to_string(grid * grid) + " tokens of an image, not the " +
                              std::to_string(c.imageTokens) + " its image and patch sizes say");
    }
    softEmbeddingNorm = read.load().vector("mm.soft_emb_norm.weight", channels);
    projection = read.load().matrix("mm.input_projection.weight", channels, c.textEmbedding);
    pool = std::make_unique<ThreadPool>(threads);
    scratchBytes_ = countScratch();
}

FeatureMap MobileNetTower::runBlock(const Block& b, FeatureMap x, FeatureMapSteps& steps) const {
    FeatureMap y;
    if (b.kind == BlockKind::edgeResidual) {
        y = steps.dense(*b.denseExpand, x, b.stride);
        steps.normalise(y, b.expandNorm);
        steps.gelu(y);
        y = steps.pointwise(*b.project, y);
        steps.normalise(y, b.projectNorm);
        if (b.stride == 1 && y.channels() == x.channels() && y.width() == x.width()) steps.add(y, x);
        return y;
    }
    if (b.kind == BlockKind::attention) {
        FeatureMap normed;
        const FeatureMap& in = b.norm.empty() ? x : (normed = steps.normalised(x, b.norm));
        const auto project = [&](const std::optional<DepthwiseConvolution>& down, const std::vector<float>& norm,
                                 const WeightMatrix& weights) {
            if (!down) return steps.pointwise(weights, in);
            FeatureMap reduced = steps.depthwise(*down, in, kKeyStride);
            steps.normalise(reduced, norm);
            return steps.pointwise(weights, reduced);
        };
        const FeatureMap keys = project(b.keyDown, b.keyNorm, b.key), values = project(b.valueDown, b.valueNorm, b.value);
        y = steps.pointwise(b.output, steps.attend(steps.pointwise(b.query, in), keys, values, b.heads));
        steps.scaleChannels(y, b.layerScale);
        steps.add(y, x);
        return y;
    }
    const FeatureMap* current = &x;
    if (b.start) {
        y = steps.depthwise(*b.start, *current, 1);
        steps.normalise(y, b.startNorm);
        current = &y;
    }
    if (b.expand) {
        y = steps.pointwise(*b.expand, *current);
        steps.normalise(y, b.expandNorm);
        steps.gelu(y);
        current = &y;
    }
    if (b.middle) {
        y = steps.depthwise(*b.middle, *current, b.stride);
        steps.normalise(y, b.middleNorm);
        steps.gelu(y);
        current = &y;
    }
    if (b.project) {
        y = steps.pointwise(*b.project, *current);
        steps.normalise(y, b.projectNorm);
        current = &y;
    }
    if (current == &x) return x;   // no step at all: the file's block is empty
    steps.scaleChannels(y, b.layerScale);
    if (y.width() == x.width() && y.height() == x.height() && y.channels() == x.channels()) steps.add(y, x);
    return y;
}

ImageEmbeddings MobileNetTower::run(const RgbImage& image, const std::atomic<bool>* cancelled) const {
    const ProjectorConfig& c = config_;
    const auto side = static_cast<int>(c.imageSize);
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        throw LmError(ErrorFamily::message, ErrorKind::invalidArgument, "The image's pixels do not match its size.");
    }
    if (image.width != side || image.height != side) {
        throw LmError(ErrorFamily::message, ErrorKind::invalidArgument, "The image is not at the size the vision encoder takes.");
    }
    FeatureMapSteps steps(*pool, c.epsilon);
    FeatureMap x(c.imageSize, c.imageSize, 3);
    pool->parallelFor(x.pixels(), [&](std::size_t p) {
        for (std::size_t ch = 0; ch < 3; ++ch) x.pixel(p)[ch] = (image.pixels[p * 3 + ch] / 255.0f - c.mean[ch]) / c.deviation[ch];
    });
    x = steps.dense(stem, x, 2);
    steps.addChannels(x, stemBias);
    steps.normalise(x, stemNorm);
    steps.gelu(x);

    std::vector<FeatureMap> kept;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        throwIfCancelled(cancelled);
        x = runBlock(blocks[i], std::move(x), steps);
        if (std::find(fused.begin(), fused.end(), i) != fused.end()) kept.push_back(i + 1 == blocks.size() ? std::move(x) : steps.copy(x));
    }

    throwIfCancelled(cancelled);
    // The fusion adapter: the coarser maps repeated up to the first's size, side by side, through an
    // inverted-residual feed-forward, pooled to the token grid.
    std::vector<FeatureMap> grown;
    grown.reserve(kept.size());
    std::vector<const FeatureMap*> parts;
    for (const FeatureMap& map : kept) {
        if (map.width() == kept.front().width()) {
            parts.push_back(&map);
        } else {
            grown.push_back(steps.upsample(map, kept.front().width() / map.width()));
            parts.push_back(&grown.back());
        }
    }
    FeatureMap fusedMap = steps.concatenate(parts);
    kept.clear();
    grown.clear();
    if (fuseExpand) {
        fusedMap = steps.pointwise(*fuseExpand, fusedMap);
        steps.normalise(fusedMap, fuseExpandNorm);
        steps.gelu(fusedMap);
    }
    if (fuseProject) {
        fusedMap = steps.pointwise(*fuseProject, fusedMap);
        steps.normalise(fusedMap, fuseProjectNorm);
    }
    if (fusedMap.width() > kTokenGridSide) fusedMap = steps.averagePool(fusedMap, fusedMap.width() / kTokenGridSide);
    steps.normalise(fusedMap, fuseNorm);

    // Each pixel is a token: scaled by the root of its width, normalised with the soft embedding norm,
    // projected to the text model's width and normalised again.
    const std::size_t e = fusedMap.channels(), tokens = fusedMap.pixels();
    const float scale = std::sqrt(static_cast<float>(e));
    pool->parallelFor(tokens, [&](std::size_t t) {
        const std::span<float> row(fusedMap.pixel(t), e);
        scaleInPlace(row, scale);
        rmsNorm(row, softEmbeddingNorm, c.epsilon);
    });
    ImageEmbeddings result;
    result.tokens = tokens;
    result.width = c.textEmbedding;
    result.gridWidth = fusedMap.width();
    result.gridHeight = fusedMap.height();
    result.values = std::vector<float>(tokens * result.width);
    MatrixProductScratch scratch;
    const MatrixProductJob job{&projection, result.values.data(), result.width};
    multiplyMatrices(*pool, kernels(), std::span(&job, 1), fusedMap.data(), e, tokens, scratch);
    pool->parallelFor(tokens, [&](std::size_t t) { rmsNormPlain(std::span(result.values.data() + t * result.width, result.width), c.epsilon); });
    return result;
}

// Follows run() and runBlock() step by step: a map is made where they make one and given back where
// they drop it.
MobileNetLedger::Map MobileNetTower::countBlock(const Block& b, MobileNetLedger::Map x, MobileNetLedger& l) const {
    using Map = MobileNetLedger::Map;
    if (b.kind == BlockKind::edgeResidual) {
        Map y = l.dense(*b.denseExpand, x, b.stride);
        l.gelu(y);
        l.replace(y, l.pointwise(*b.project, y));
        l.drop(x);
        return y;
    }
    if (b.kind == BlockKind::attention) {
        Map normed;
        const Map& in = b.norm.empty() ? x : (normed = l.copy(x));
        const auto project = [&](const std::optional<DepthwiseConvolution>& down, const WeightMatrix& weights) {
            if (!down) return l.pointwise(weights, in);
            Map reduced = l.depthwise(*down, in, kKeyStride);
            Map out = l.pointwise(weights, reduced);
            l.drop(reduced);
            return out;
        };
        Map keys = project(b.keyDown, b.key), values = project(b.valueDown, b.value);
        Map queries = l.pointwise(b.query, in);
        Map attended = l.attend(queries, b.key.rows, b.heads);
        Map y = l.pointwise(b.output, attended);
        for (Map* m : {&attended, &queries, &values, &keys, &normed, &x}) l.drop(*m);
        return y;
    }
    Map y;
    const Map* current = &x;
    if (b.start) {
        l.replace(y, l.depthwise(*b.start, *current, 1));
        current = &y;
    }
    if (b.expand) {
        l.replace(y, l.pointwise(*b.expand, *current));
        l.gelu(y);
        current = &y;
    }
    if (b.middle) {
        l.replace(y, l.depthwise(*b.middle, *current, b.stride));
        l.gelu(y);
        current = &y;
    }
    if (b.project) {
        l.replace(y, l.pointwise(*b.project, *current));
        current = &y;
    }
    if (current == &x) return x;
    l.drop(x);
    return y;
}

std::size_t MobileNetTower::countScratch() const {
    using Map = MobileNetLedger::Map;
    const ProjectorConfig& c = config_;
    MobileNetLedger l;
    // The normalised picture is no spare buffer and is freed once the stem has read it, but from the
    // second picture on the allocator keeps buffers of its size (its mapping threshold has grown past
    // them) where the later maps need not fit: it is counted as held.
    const std::size_t picture = c.imageSize * c.imageSize * 3;
    l.hold(picture);
    Map x = l.dense(stem, {c.imageSize, 3}, 2);
    l.gelu(x);
    std::vector<Map> kept;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        x = countBlock(blocks[i], x, l);
        if (std::find(fused.begin(), fused.end(), i) == fused.end()) continue;
        kept.push_back(i + 1 == blocks.size() ? x : l.copy(x));
        if (i + 1 == blocks.size()) x = {};
    }
    std::vector<Map> grown;
    std::size_t channels = 0;
    for (const Map& map : kept) {
        channels += map.channels;
        if (map.side != kept.front().side) grown.push_back(l.make(kept.front().side, map.channels));
    }
    Map fusedMap = l.make(kept.front().side, channels);
    for (Map& map : kept) l.drop(map);
    for (Map& map : grown) l.drop(map);
    if (fuseExpand) {
        l.replace(fusedMap, l.pointwise(*fuseExpand, fusedMap));
        l.gelu(fusedMap);
    }
    if (fuseProject) l.replace(fusedMap, l.pointwise(*fuseProject, fusedMap));
    if (fusedMap.side > kTokenGridSide) l.replace(fusedMap, l.make(fusedMap.side / (fusedMap.side / kTokenGridSide), fusedMap.channels));

    // The embeddings returned, and the projection's own packed input.
    const std::size_t tokens = fusedMap.side * fusedMap.side;
    l.hold(tokens * c.textEmbedding);
    if (tokens >= kTileMinTokens) l.hold(packedTokensSize(tokens, fusedMap.channels));
    const std::size_t widest = std::max(l.widestProduct(), fusedMap.channels);
    const std::size_t threads = pool->size();
    // Besides: each thread's panel of weight rows and attention tiles, and the square picture itself.
    return (l.peak() + threads * kPanelRows * widest) * sizeof(float) + threads * l.tileBytes() + picture;
}

}  // namespace

std::unique_ptr<VisionTower> makeMobileNetTower(const GgufFile& file, const ProjectorConfig& config, std::size_t threads) {
    return std::make_unique<MobileNetTower>(file, config, threads);
}

}  // namespace velmora::lm::vision
