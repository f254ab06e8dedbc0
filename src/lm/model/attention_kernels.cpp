#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "lm/attention.h"
#include "lm/ops.h"

namespace velmora::lm {

namespace {

// Keys of one block (and their values) fit the first-level cache with room for the query rows.
constexpr std::size_t kKeyBlock = 64, kQueryTile = 16;

struct Span {
    std::size_t first, end;   // positions [first, end)
};

Span spanOf(const AttentionProblem& p, std::size_t t) {
    const std::size_t position = p.firstPosition + t;
    const std::size_t first = p.window > 0 && position + 1 > p.window ? position + 1 - p.window : 0;
    return {first, position + 1};
}

}  // namespace

void attendByRows(ThreadPool& pool, const Kernels& kernels, const AttentionProblem& p, float* scores,
                  std::size_t scoreRows, std::size_t rowLength) {
    const std::size_t group = p.heads / p.kvHeads;
    // No more tasks than score rows. A task's heads are consecutive, so heads that share a key/value
    // head mostly run on one thread and fetch its keys and values once.
    const std::size_t tasks = std::min(p.heads, scoreRows);
    pool.parallelFor(tasks, [&](std::size_t task) {
        const std::size_t firstHead = task * p.heads / tasks, endHead = (task + 1) * p.heads / tasks;
        float* scoreRow = scores + task * rowLength;
        for (std::size_t t = 0; t < p.tokens; ++t) {
            const Span s = spanOf(p, t);
            const std::size_t count = s.end - s.first;
            for (std::size_t h = firstHead; h < endHead; ++h) {
                const std::size_t kvHead = h / group;
                const std::span<float> row(scoreRow, count);
                kernels.dots(p.queries + t * p.queryStride + h * p.headDim, p.keys + s.first * p.keyStride + kvHead * p.headDim,
                             p.keyStride, count, p.headDim, scoreRow);
                if (p.softCap > 0.0f) softCap(row, p.softCap);
                softmax(row);
                kernels.weightedSum(scoreRow, p.values + s.first * p.valueStride + kvHead * p.valueDim, p.valueStride, count,
                                    p.valueDim, p.out + t * p.outStride + h * p.valueDim);
            }
        }
    });
}

void attendByTiles(ThreadPool& pool, const Kernels& kernels, const AttentionProblem& p) {
    const std::size_t group = p.heads / p.kvHeads;
    const std::size_t tiles = (p.tokens + kQueryTile - 1) / kQueryTile;
    // A task is one key/value head and one tile of tokens: every query head of the group meets each
    // block of keys while it is in cache.
    pool.parallelFor(p.kvHeads * tiles, [&](std::size_t task) {
        const std::size_t kvHead = task % p.kvHeads, t0 = task / p.kvHeads * kQueryTile;
        const std::size_t t1 = std::min(t0 + kQueryTile, p.tokens);
        const std::size_t rows = (t1 - t0) * group;
        thread_local std::vector<float> state, sums;
        state.assign(rows * 2, 0.0f);   // running maximum and sum of each query row
        sums.resize(kKeyBlock + p.valueDim);
        float* maximum = state.data();
        float* total = state.data() + rows;
        std::fill(maximum, maximum + rows, -std::numeric_limits<float>::infinity());
        const auto outOf = [&](std::size_t t, std::size_t h) { return p.out + t * p.outStride + h * p.valueDim; };
        for (std::size_t t = t0; t < t1; ++t) {
            for (std::size_t h = kvHead * group; h < (kvHead + 1) * group; ++h) std::fill_n(outOf(t, h), p.valueDim, 0.0f);
        }
        const std::size_t from = spanOf(p, t0).first, to = spanOf(p, t1 - 1).end;
        float* scores = sums.data();
        float* block = sums.data() + kKeyBlock;
        for (std::size_t k0 = from / kKeyBlock * kKeyBlock; k0 < to; k0 += kKeyBlock) {
            for (std::size_t t = t0; t < t1; ++t) {
                const Span s = spanOf(p, t);
                const std::size_t first = std::max(k0, s.first), end = std::min(k0 + kKeyBlock, s.end);
                if (first >= end) continue;
                const std::size_t count = end - first;
                for (std::size_t h = kvHead * group; h < (kvHead + 1) * group; ++h) {
                    const std::size_t row = (t - t0) * group + h - kvHead * group;
                    kernels.dots(p.queries + t * p.queryStride + h * p.headDim, p.keys + first * p.keyStride + kvHead * p.headDim,
                                 p.keyStride, count, p.headDim, scores);
                    if (p.softCap > 0.0f) softCap(std::span(scores, count), p.softCap);
                    const float blockMax = *std::max_element(scores, scores + count);
                    const float newMax = std::max(maximum[row], blockMax);
                    const float rescale = std::exp(maximum[row] - newMax);   // 0 on the first block
                    const float blockSum = kernels.expSum(scores, count, newMax);
                    maximum[row] = newMax;
                    total[row] = total[row] * rescale + blockSum;
                    kernels.weightedSum(scores, p.values + first * p.valueStride + kvHead * p.valueDim, p.valueStride, count,
                                        p.valueDim, block);
                    float* out = outOf(t, h);
                    for (std::size_t i = 0; i < p.valueDim; ++i) out[i] = out[i] * rescale + block[i];
                }
            }
        }
        for (std::size_t t = t0; t < t1; ++t) {
            for (std::size_t h = kvHead * group; h < (kvHead + 1) * group; ++h) {
                const float inverse = 1.0f / total[(t - t0) * group + h - kvHead * group];
                float* out = outOf(t, h);
                for (std::size_t i = 0; i < p.valueDim; ++i) out[i] *= inverse;
            }
        }
    });
}

}  // namespace velmora::lm
