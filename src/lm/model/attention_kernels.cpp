#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "lm/attention.h"
#include "lm/ops.h"

namespace velmora::lm {

namespace {

// Tokens of a tile: with the group's heads, rows enough that each block of keys is worth its copy.
// Without a mask every tile meets every key, so a wider tile reads each block of keys for more rows.
constexpr std::size_t kQueryTile = 16, kUnmaskedQueryTile = 64;

struct Span {
    std::size_t first, end;   // positions [first, end)
};

Span spanOf(const AttentionProblem& p, std::size_t t, AttentionMask mask = AttentionMask::causal) {
    if (mask == AttentionMask::none) return {0, p.firstPosition + p.tokens};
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

namespace {

// A task's copies: its queries gathered as columns, and the running sums.
struct TileScratch {
    std::vector<float> queries, weights, rescale, maximum, total, out;
    std::vector<std::int32_t> first, end;
};

std::size_t paddedRows(std::size_t rows) { return (rows + kAttentionRowStep - 1) / kAttentionRowStep * kAttentionRowStep; }

}  // namespace

std::size_t tileScratchBytes(std::size_t heads, std::size_t kvHeads, std::size_t headDim, std::size_t valueDim) {
    const std::size_t padded = paddedRows(kQueryTile * (heads / std::max<std::size_t>(kvHeads, 1)));
    return padded * ((headDim + kAttentionKeys + 3 + valueDim) * sizeof(float) + 2 * sizeof(std::int32_t));
}

void attendByTiles(ThreadPool& pool, const Kernels& kernels, const AttentionProblem& p, AttentionMask mask) {
    const std::size_t group = p.heads / p.kvHeads;
    const std::size_t tile = mask == AttentionMask::none ? kUnmaskedQueryTile : kQueryTile;
    const std::size_t tiles = (p.tokens + tile - 1) / tile;
    // A task is one key/value head and one tile of tokens: every query head of the group meets each
    // block of keys while it is in cache. Row (t - t0) * group + g is token t's head g of the group.
    pool.parallelFor(p.kvHeads * tiles, [&](std::size_t task) {
        const std::size_t kvHead = task % p.kvHeads, t0 = task / p.kvHeads * tile;
        const std::size_t t1 = std::min(t0 + tile, p.tokens);
        const std::size_t rows = (t1 - t0) * group;
        const std::size_t padded = paddedRows(rows);
        thread_local TileScratch s;
        s.queries.assign(p.headDim * padded, 0.0f);
        s.weights.resize(kAttentionKeys * padded);
        s.rescale.resize(padded);
        s.maximum.assign(padded, -std::numeric_limits<float>::infinity());
        s.total.assign(padded, 0.0f);
        s.out.assign(padded * p.valueDim, 0.0f);
        s.first.assign(padded, 0);
        s.end.assign(padded, 0);
        for (std::size_t t = t0; t < t1; ++t) {
            for (std::size_t g = 0; g < group; ++g) {
                const float* query = p.queries + t * p.queryStride + (kvHead * group + g) * p.headDim;
                const std::size_t row = (t - t0) * group + g;
                for (std::size_t d = 0; d < p.headDim; ++d) s.queries[d * padded + row] = query[d];
            }
        }
        AttentionBlock block{s.queries.data(), nullptr, p.keyStride, nullptr, p.valueStride, padded, p.headDim, p.valueDim,
                             s.first.data(), s.end.data(), p.softCap, s.weights.data(), s.rescale.data(),
                             s.maximum.data(), s.total.data(), s.out.data()};
        const std::size_t from = spanOf(p, t0, mask).first, to = spanOf(p, t1 - 1, mask).end;
        for (std::size_t k0 = from / kAttentionKeys * kAttentionKeys; k0 < to; k0 += kAttentionKeys) {
            for (std::size_t t = t0; t < t1; ++t) {
                const Span span = spanOf(p, t, mask);
                const std::size_t first = std::max(k0, span.first), end = std::min(k0 + kAttentionKeys, span.end);
                std::fill_n(s.first.data() + (t - t0) * group, group, static_cast<std::int32_t>(first < end ? first - k0 : 0));
                std::fill_n(s.end.data() + (t - t0) * group, group, static_cast<std::int32_t>(first < end ? end - k0 : 0));
            }
            block.keys = p.keys + k0 * p.keyStride + kvHead * p.headDim;
            block.values = p.values + k0 * p.valueStride + kvHead * p.valueDim;
            kernels.attendBlock(block);
        }
        for (std::size_t t = t0; t < t1; ++t) {
            for (std::size_t g = 0; g < group; ++g) {
                const std::size_t row = (t - t0) * group + g;
                const float inverse = 1.0f / s.total[row];
                const float* sums = s.out.data() + row * p.valueDim;
                float* out = p.out + t * p.outStride + (kvHead * group + g) * p.valueDim;
                for (std::size_t i = 0; i < p.valueDim; ++i) out[i] = sums[i] * inverse;
            }
        }
    });
}

}  // namespace velmora::lm
