#include "lm/matrix_product.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

namespace velmora::lm {

namespace {

// Rows per task. A batch keeps a small block of rows hot in cache while every token passes over it.
// A single token streams weights: tasks shrink as the rows left run out, so the threads finish together.
std::size_t rowsPerTask(std::size_t rowsLeft, std::size_t threads, std::size_t tokens) {
    if (tokens > 1) return 16;
    return std::clamp<std::size_t>(rowsLeft / (threads * 2), 4, 256);
}

}  // namespace

void multiplyMatrices(ThreadPool& pool, const Kernels& kernels, std::span<const MatrixProductJob> jobs,
                      const float* x, std::size_t xStride, std::size_t tokens, MatrixProductScratch& scratch) {
    if (jobs.empty() || tokens == 0) return;
    const std::size_t columns = jobs.front().weights->columns;

    // Quantise the input once per format the jobs read; any weight type of a format writes it alike.
    constexpr std::size_t kFormats = std::extent_v<decltype(MatrixProductScratch::activations)>;
    std::optional<TensorType> typeOf[kFormats];
    std::size_t strideOf[kFormats] = {};
    std::size_t totalRows = 0;
    for (const auto& job : jobs) {
        totalRows += job.weights->rows;
        const auto format = static_cast<std::size_t>(activationFormat(job.weights->type));
        if (format == static_cast<std::size_t>(ActivationFormat::f32) || typeOf[format]) continue;
        typeOf[format] = job.weights->type;
        strideOf[format] = activationRowBytes(job.weights->type, columns);
        if (scratch.activations[format].size() < strideOf[format] * tokens) {
            scratch.activations[format].resize(strideOf[format] * tokens);
        }
    }
    if (std::any_of(std::begin(typeOf), std::end(typeOf), [](const auto& type) { return type.has_value(); })) {
        pool.parallelFor(tokens, [&](std::size_t t) {
            for (std::size_t f = 0; f < kFormats; ++f) {
                if (typeOf[f]) {
                    quantizeActivations(*typeOf[f], x + t * xStride, columns, scratch.activations[f].data() + t * strideOf[f]);
                }
            }
        });
    }

    scratch.tasks.clear();
    std::size_t rowsLeft = totalRows;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        for (std::size_t r = 0; r < jobs[j].weights->rows;) {
            const std::size_t end = std::min(r + rowsPerTask(rowsLeft, pool.size(), tokens), jobs[j].weights->rows);
            scratch.tasks.push_back({j, r, end});
            rowsLeft -= end - r;
            r = end;
        }
    }
    pool.parallelFor(scratch.tasks.size(), [&](std::size_t i) {
        const auto& task = scratch.tasks[i];
        const MatrixProductJob& job = jobs[task.job];
        const WeightMatrix& w = *job.weights;
        const RowDot rowDot = kernels.rowDot[static_cast<std::size_t>(w.type)];
        const auto format = static_cast<std::size_t>(activationFormat(w.type));
        const bool inPlace = format == static_cast<std::size_t>(ActivationFormat::f32);
        const std::byte* activations =
            inPlace ? reinterpret_cast<const std::byte*>(x) : scratch.activations[format].data();
        const std::size_t stride = inPlace ? xStride * sizeof(float) : strideOf[format];
        float results[kRowDotTokens];
        for (std::size_t t = 0; t < tokens; t += kRowDotTokens) {
            const std::size_t n = std::min(kRowDotTokens, tokens - t);
            for (std::size_t r = task.firstRow; r < task.endRow; ++r) {
                rowDot(w.data + r * w.rowBytes, activations + t * stride, stride, n, w.columns, results);
                for (std::size_t k = 0; k < n; ++k) job.out[(t + k) * job.outStride + r] = results[k];
            }
        }
    });
}

}  // namespace velmora::lm
