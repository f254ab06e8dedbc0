#include "lm/matrix_product.h"

#include <algorithm>
#include <vector>

namespace velmora::lm {

namespace {

// Rows per task: a batch keeps a small block of rows hot in cache while every token passes over it;
// a single token splits the rows finely so all threads stream weights until the end.
std::size_t rowsPerTask(std::size_t totalRows, std::size_t threads, std::size_t tokens) {
    if (tokens > 1) return 16;
    const std::size_t wanted = totalRows / (threads * 8);
    return std::clamp<std::size_t>(wanted, 4, 256);
}

}  // namespace

void multiplyMatrices(ThreadPool& pool, const Kernels& kernels, std::span<const MatrixProductJob> jobs,
                      const float* x, std::size_t xStride, std::size_t tokens, MatrixProductScratch& scratch) {
    if (jobs.empty() || tokens == 0) return;
    const std::size_t columns = jobs.front().weights->columns;

    // Quantise the input once per format the jobs read.
    bool needBlocks = false, needResidual = false, needSuperBlocks = false;
    TensorType blockType = TensorType::q8_0, superBlockType = TensorType::q4_K;
    std::size_t totalRows = 0;
    for (const auto& job : jobs) {
        totalRows += job.weights->rows;
        switch (activationFormat(job.weights->type)) {
            case ActivationFormat::q8Blocks:
                needBlocks = true;
                needResidual = needResidual || job.weights->type == TensorType::q8_0;
                blockType = job.weights->type;
                break;
            case ActivationFormat::q8SuperBlocks: needSuperBlocks = true; superBlockType = job.weights->type; break;
            case ActivationFormat::f32: break;
        }
    }
    const std::size_t blockStride = activationRowBytes(blockType, columns);
    const std::size_t superBlockStride = activationRowBytes(superBlockType, columns);
    if (needBlocks && scratch.blocks.size() < blockStride * tokens) scratch.blocks.resize(blockStride * tokens);
    if (needResidual && scratch.residualBlocks.size() < blockStride * tokens) {
        scratch.residualBlocks.resize(blockStride * tokens);
    }
    if (needSuperBlocks && scratch.superBlocks.size() < superBlockStride * tokens) {
        scratch.superBlocks.resize(superBlockStride * tokens);
    }
    if (needBlocks || needSuperBlocks) {
        pool.parallelFor(tokens, [&](std::size_t t) {
            if (needBlocks) {
                std::byte* blocks = scratch.blocks.data() + t * blockStride;
                quantizeActivations(blockType, x + t * xStride, columns, blocks);
                if (needResidual) {
                    std::vector<float> residual(columns);
                    dequantizeActivations(blocks, columns, residual.data());
                    for (std::size_t c = 0; c < columns; ++c) residual[c] = x[t * xStride + c] - residual[c];
                    quantizeActivations(blockType, residual.data(), columns, scratch.residualBlocks.data() + t * blockStride);
                }
            }
            if (needSuperBlocks) {
                quantizeActivations(superBlockType, x + t * xStride, columns,
                                    scratch.superBlocks.data() + t * superBlockStride);
            }
        });
    }

    scratch.tasks.clear();
    const std::size_t step = rowsPerTask(totalRows, pool.size(), tokens);
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        for (std::size_t r = 0; r < jobs[j].weights->rows; r += step) {
            scratch.tasks.push_back({j, r, std::min(r + step, jobs[j].weights->rows)});
        }
    }
    pool.parallelFor(scratch.tasks.size(), [&](std::size_t i) {
        const auto& task = scratch.tasks[i];
        const MatrixProductJob& job = jobs[task.job];
        const WeightMatrix& w = *job.weights;
        const RowDot rowDot = kernels.rowDot[static_cast<std::size_t>(w.type)];
        const std::byte* activations = reinterpret_cast<const std::byte*>(x);
        std::size_t stride = xStride * sizeof(float);
        switch (activationFormat(w.type)) {
            case ActivationFormat::q8Blocks: activations = scratch.blocks.data(); stride = blockStride; break;
            case ActivationFormat::q8SuperBlocks: activations = scratch.superBlocks.data(); stride = superBlockStride; break;
            case ActivationFormat::f32: break;
        }
        const bool residual = w.type == TensorType::q8_0;
        float results[kRowDotTokens], corrections[kRowDotTokens] = {};
        for (std::size_t t = 0; t < tokens; t += kRowDotTokens) {
            const std::size_t n = std::min(kRowDotTokens, tokens - t);
            for (std::size_t r = task.firstRow; r < task.endRow; ++r) {
                const std::byte* row = w.data + r * w.rowBytes;
                rowDot(row, activations + t * stride, stride, n, w.columns, results);
                if (residual) rowDot(row, scratch.residualBlocks.data() + t * stride, stride, n, w.columns, corrections);
                for (std::size_t k = 0; k < n; ++k) job.out[(t + k) * job.outStride + r] = results[k] + corrections[k];
            }
        }
    });
}

}  // namespace velmora::lm
