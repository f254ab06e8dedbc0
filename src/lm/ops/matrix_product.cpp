#include "lm/matrix_product.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

namespace velmora::lm {

namespace {

// Rows per task. A batch keeps a small block of rows hot in cache while every token passes over it.
// A single token streams weights: a few equal tasks per thread, so each thread starts on a long run of
// neighbouring rows and the last tasks are small enough for the others to even out a slow thread.
std::size_t rowsPerTask(std::size_t totalRows, std::size_t threads, std::size_t tokens) {
    if (tokens > 1) return 16;
    constexpr std::size_t kTasksPerThread = 4, kFewestRows = 16;
    const std::size_t rows = std::max(kFewestRows, (totalRows + kTasksPerThread * threads - 1) / (kTasksPerThread * threads));
    return (rows + 3) / 4 * 4;   // whole blocks of the multi-row kernels
}

// Rows a tile task decodes: they stay in the core's second-level cache while every token of the chunk meets them.
constexpr std::size_t kTileTaskRows = kTileRows;

// Each pool thread keeps its decoded rows from task to task.
DecodedRowsBuffer& decodedRows() {
    thread_local DecodedRowsBuffer buffer;
    return buffer;
}

// And its panel of float rows.
std::vector<float>& panelBuffer() {
    thread_local std::vector<float> buffer;
    return buffer;
}

// Panel tasks split the tokens too when the panels alone are too few to keep every thread busy, but
// each part keeps enough blocks that converting its panel stays a small share of its work.
std::size_t tokenParts(std::size_t panels, std::size_t threads, std::size_t blocks) {
    constexpr std::size_t kTasksPerThread = 4, kFewestBlocks = 16;
    const std::size_t wanted = (kTasksPerThread * threads + panels - 1) / panels;
    return std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(1, blocks / kFewestBlocks));
}

// The blocks a thread quantises before grouping them.
std::vector<ActivationBlock>& quantisedBlocks() {
    thread_local std::vector<ActivationBlock> blocks;
    return blocks;
}

// x (columns values) in the format `weights` reads, through the table's own block quantiser where it has one.
void quantiseInput(const Kernels& kernels, TensorType weights, const float* x, std::size_t columns, std::byte* out) {
    switch (activationFormat(weights)) {
        case ActivationFormat::q8Blocks:
            kernels.quantizeBlocks(x, columns, reinterpret_cast<ActivationBlock*>(out));
            return;
        case ActivationFormat::q8Groups: {
            std::vector<ActivationBlock>& blocks = quantisedBlocks();
            blocks.resize(columns / 32);
            kernels.quantizeBlocks(x, columns, blocks.data());
            groupBlocks(blocks.data(), blocks.size(), reinterpret_cast<ActivationGroup*>(out));
            return;
        }
        default:
            quantizeActivations(weights, x, columns, out);
    }
}

// One token's (or a few tokens') products with rows [first, end) of w, by the row dots.
void dotRows(const Kernels& kernels, const WeightMatrix& w, const std::byte* activations, std::size_t stride,
             std::size_t tokens, std::size_t first, std::size_t end, float* out, std::size_t outStride) {
    const auto type = static_cast<std::size_t>(w.type);
    if (tokens == 1 && kernels.rowsDot[type] != nullptr) {
        kernels.rowsDot[type](w.data + first * w.rowBytes, w.rowBytes, end - first, activations, w.columns, out + first);
        return;
    }
    float results[kRowDotTokens];
    for (std::size_t t = 0; t < tokens; t += kRowDotTokens) {
        const std::size_t n = std::min(kRowDotTokens, tokens - t);
        for (std::size_t r = first; r < end; ++r) {
            kernels.rowDot[type](w.data + r * w.rowBytes, activations + t * stride, stride, n, w.columns, results);
            for (std::size_t k = 0; k < n; ++k) out[(t + k) * outStride + r] = results[k];
        }
    }
}

// Caps values [first, end) of a row of `width`, each exactly as one softCap call over the whole row caps
// it: the kernel's vector lanes do not depend on each other, but the last width % 8 values take its
// scalar path, so the others go through it eight at a time.
void capRows(const Kernels& kernels, float* row, std::size_t first, std::size_t end, std::size_t width, float cap) {
    constexpr std::size_t kLanes = 8;
    const std::size_t vectorEnd = std::min(end, width / kLanes * kLanes);
    std::size_t i = first;
    const std::size_t whole = vectorEnd > i ? (vectorEnd - i) / kLanes * kLanes : 0;
    if (whole > 0) kernels.softCap(row + i, whole, cap);
    i += whole;
    if (i < vectorEnd) {
        float lanes[kLanes] = {};
        std::copy(row + i, row + vectorEnd, lanes);
        kernels.softCap(lanes, kLanes, cap);
        std::copy_n(lanes, vectorEnd - i, row + i);
        i = vectorEnd;
    }
    if (i < end) kernels.softCap(row + i, end - i, cap);
}

std::atomic<std::uint64_t> integerMultiplyAdds{0}, allMultiplyAdds{0};

// One relaxed add per product, on the calling thread.
void count(const WeightMatrix& w, std::size_t tokens) {
    const std::uint64_t n = std::uint64_t{tokens} * w.rows * w.columns;
    allMultiplyAdds.fetch_add(n, std::memory_order_relaxed);
    if (activationFormat(w.type) != ActivationFormat::f32) integerMultiplyAdds.fetch_add(n, std::memory_order_relaxed);
}

}  // namespace

MultiplyAdds multiplyAddsSoFar() {
    return {integerMultiplyAdds.load(std::memory_order_relaxed), allMultiplyAdds.load(std::memory_order_relaxed)};
}

void multiplyMatrices(ThreadPool& pool, const Kernels& kernels, std::span<const MatrixProductJob> jobs,
                      const float* x, std::size_t xStride, std::size_t tokens, MatrixProductScratch& scratch,
                      bool prepared) {
    if (jobs.empty() || tokens == 0) return;
    const auto usePrepared = [&](ActivationFormat format) {
        return prepared && tokens == 1 && scratch.preparedFormat == format;
    };
    const std::size_t columns = jobs.front().weights->columns;
    using Path = MatrixProductScratch::Path;
    const auto pathOf = [&](const MatrixProductJob& job) {
        if (!scratch.quantisedPrefill || tokens < kTileMinTokens) return Path::rowDots;
        if (tilesRead(job.weights->type)) return Path::tiles;
        return panelsRead(job.weights->type) ? Path::panels : Path::rowDots;
    };

    // Quantise the input once per format the jobs read; any weight type of a format writes it alike.
    constexpr std::size_t kFormats = std::extent_v<decltype(MatrixProductScratch::activations)>;
    std::optional<TensorType> typeOf[kFormats];
    std::size_t strideOf[kFormats] = {};
    std::size_t totalRows = 0;
    bool anyTiles = false;
    std::size_t panels = 0;
    for (const auto& job : jobs) {
        count(*job.weights, tokens);
        totalRows += job.weights->rows;
        const Path path = pathOf(job);
        anyTiles = anyTiles || path == Path::tiles;
        if (path == Path::panels) panels += (job.weights->rows + kPanelRows - 1) / kPanelRows;
        if (path != Path::rowDots) continue;
        const auto format = static_cast<std::size_t>(activationFormat(job.weights->type));
        if (format == static_cast<std::size_t>(ActivationFormat::f32) || typeOf[format]) continue;
        strideOf[format] = activationRowBytes(job.weights->type, columns);
        if (usePrepared(activationFormat(job.weights->type))) continue;
        typeOf[format] = job.weights->type;
        if (scratch.activations[format].size() < strideOf[format] * tokens) {
            scratch.activations[format].resize(strideOf[format] * tokens);
        }
    }
    const bool byteTiles = kernels.byteTileProduct != nullptr;
    if (anyTiles) reserveTokens(scratch.tokens, tokens, columns, byteTiles);
    const std::size_t blocks = (tokens + kPanelTokens - 1) / kPanelTokens;
    if (panels > 0) {
        scratch.packedTokens.resize(packedTokensSize(tokens, columns));
        pool.parallelFor(blocks, [&](std::size_t b) { packTokenBlock(x, xStride, tokens, columns, b, scratch.packedTokens.data()); });
    }
    if (anyTiles || std::any_of(std::begin(typeOf), std::end(typeOf), [](const auto& type) { return type.has_value(); })) {
        pool.parallelFor(tokens, [&](std::size_t t) {
            if (anyTiles) quantizeToken(x + t * xStride, t, scratch.tokens);
            for (std::size_t f = 0; f < kFormats; ++f) {
                if (!typeOf[f]) continue;
                quantiseInput(kernels, *typeOf[f], x + t * xStride, columns, scratch.activations[f].data() + t * strideOf[f]);
            }
        });
    }

    scratch.tasks.clear();
    const std::size_t parts = panels > 0 ? tokenParts(panels, pool.size(), blocks) : 1;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const Path path = pathOf(jobs[j]);
        for (std::size_t r = 0; r < jobs[j].weights->rows;) {
            const std::size_t step = path == Path::tiles    ? kTileTaskRows
                                     : path == Path::panels ? kPanelRows
                                                            : rowsPerTask(totalRows, pool.size(), tokens);
            const std::size_t end = std::min(r + step, jobs[j].weights->rows);
            if (path == Path::panels) {
                // Parts begin on block boundaries.
                for (std::size_t p = 0; p < parts; ++p) {
                    const std::size_t first = blocks * p / parts * kPanelTokens;
                    const std::size_t last = std::min(tokens, blocks * (p + 1) / parts * kPanelTokens);
                    if (first < last) scratch.tasks.push_back({j, r, end, path, first, last});
                }
            } else {
                scratch.tasks.push_back({j, r, end, path});
            }
            r = end;
        }
    }
    const auto product = [&](const MatrixProductScratch::Task& task) {
        const MatrixProductJob& job = jobs[task.job];
        const WeightMatrix& w = *job.weights;
        if (task.path == Path::panels) {
            std::vector<float>& panel = panelBuffer();
            panel.resize(w.columns * kPanelRows);
            packPanel(w.type, w.data + task.firstRow * w.rowBytes, w.rowBytes, task.endRow - task.firstRow, w.columns, panel.data());
            kernels.panelProduct(panel.data(), scratch.packedTokens.data() + task.firstToken * w.columns, w.columns,
                                 task.endToken - task.firstToken, task.endRow - task.firstRow,
                                 job.out + task.firstToken * job.outStride + task.firstRow, job.outStride);
            return;
        }
        if (task.path == Path::tiles) {
            DecodedRowsBuffer& rows = decodedRows();
            decodeRows(w.type, w.data + task.firstRow * w.rowBytes, w.rowBytes, task.endRow - task.firstRow, w.columns, rows,
                       byteTiles);
            (byteTiles ? kernels.byteTileProduct : kernels.tileProduct)(rows.view, scratch.tokens.view, job.out + task.firstRow,
                                                                         job.outStride);
            return;
        }
        const ActivationFormat format = activationFormat(w.type);
        const auto f = static_cast<std::size_t>(format);
        const bool inPlace = format == ActivationFormat::f32;
        const std::byte* activations = inPlace ? reinterpret_cast<const std::byte*>(x)
                                       : usePrepared(format) ? scratch.prepared.data()
                                                             : scratch.activations[f].data();
        const std::size_t stride = inPlace ? xStride * sizeof(float) : strideOf[f];
        dotRows(kernels, w, activations, stride, tokens, task.firstRow, task.endRow, job.out, job.outStride);
    };
    pool.parallelFor(scratch.tasks.size(), [&](std::size_t i) {
        const auto& task = scratch.tasks[i];
        product(task);
        const MatrixProductJob& job = jobs[task.job];
        if (job.softCap <= 0.0f) return;
        const bool someTokens = task.path == Path::panels;
        for (std::size_t t = someTokens ? task.firstToken : 0; t < (someTokens ? task.endToken : tokens); ++t) {
            capRows(kernels, job.out + t * job.outStride, task.firstRow, task.endRow, job.weights->rows, job.softCap);
        }
    });
}

bool multiplyGated(ThreadPool& pool, const Kernels& kernels, const WeightMatrix& gate, const WeightMatrix* up,
                   const float* x, bool gelu, float* gateOut, float* upOut, TensorType down, MatrixProductScratch& scratch) {
    const std::size_t rows = gate.rows, columns = gate.columns;
    if (up != nullptr && (up->type != gate.type || up->rows != rows || up->columns != columns)) return false;
    const ActivationFormat format = activationFormat(down);
    // Each task quantises whole units of the down projection's input format: tasks start on their edges,
    // which are also whole vectors of the activation's kernel, so its values match one pass over all rows.
    const std::size_t unit = format == ActivationFormat::q8SuperBlocks ? 256 : format == ActivationFormat::q8Groups ? 128 : 32;
    if (format != ActivationFormat::f32 && rows % 32 != 0) return false;
    if (format == ActivationFormat::q8SuperBlocks && rows % 256 != 0) return false;

    const ActivationFormat inputFormat = activationFormat(gate.type);
    const auto in = static_cast<std::size_t>(inputFormat);
    const std::byte* input = reinterpret_cast<const std::byte*>(x);
    if (inputFormat != ActivationFormat::f32) {
        scratch.activations[in].resize(activationRowBytes(gate.type, columns));
        quantiseInput(kernels, gate.type, x, columns, scratch.activations[in].data());
        input = scratch.activations[in].data();
    }
    count(gate, 1);
    if (up != nullptr) count(*up, 1);
    scratch.prepared.resize(format == ActivationFormat::f32 ? 0 : activationRowBytes(down, rows));
    scratch.preparedFormat.reset();

    const std::size_t step = (rowsPerTask(rows, pool.size(), 1) + unit - 1) / unit * unit;
    pool.parallelFor((rows + step - 1) / step, [&](std::size_t i) {
        const std::size_t first = i * step, end = std::min(rows, first + step);
        dotRows(kernels, gate, input, 0, 1, first, end, gateOut, 0);
        if (up != nullptr) dotRows(kernels, *up, input, 0, 1, first, end, upOut, 0);
        kernels.gatedActivation(gateOut + first, upOut + first, end - first, gelu);
        if (format != ActivationFormat::f32) {
            quantiseInput(kernels, down, gateOut + first, end - first, scratch.prepared.data() + activationRowBytes(down, first));
        }
    });
    if (format != ActivationFormat::f32) scratch.preparedFormat = format;
    return true;
}

}  // namespace velmora::lm
