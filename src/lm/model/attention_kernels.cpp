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

template <class Element>
Span spanOf(const AttentionProblemOf<Element>& p, std::size_t t, AttentionMask mask = AttentionMask::causal) {
    if (mask == AttentionMask::none) return {0, p.firstPosition + p.tokens};
    const std::size_t position = p.firstPosition + t;
    const std::size_t first = p.window > 0 && position + 1 > p.window ? position + 1 - p.window : 0;
    return {first, std::max(position + 1, p.visibleEnd)};
}

// Keys a block of scores reads (a few kilobytes), and values a chunk of weighted sums covers (a few
// hundred bytes of each position): small enough to stay in the first-level cache for every head of a group.
constexpr std::size_t kKeyBlock = 16, kValueChunk = 64;

// At least this many positions per part: below, a part's fixed costs outweigh what splitting saves.
constexpr std::size_t kMinPartPositions = 64;

// The kernels for keys and values of floats or of half-precision bits.
void dots(const Kernels& k, const float* x, const float* rows, std::size_t stride, std::size_t count, std::size_t n, float* out) {
    k.dots(x, rows, stride, count, n, out);
}
void dots(const Kernels& k, const float* x, const std::uint16_t* rows, std::size_t stride, std::size_t count, std::size_t n,
          float* out) {
    k.halfDots(x, rows, stride, count, n, out);
}
void weightedSum(const Kernels& k, const float* weights, const float* rows, std::size_t stride, std::size_t count,
                 std::size_t n, float* out) {
    k.weightedSum(weights, rows, stride, count, n, out);
}
void weightedSum(const Kernels& k, const float* weights, const std::uint16_t* rows, std::size_t stride, std::size_t count,
                 std::size_t n, float* out) {
    k.halfWeightedSum(weights, rows, stride, count, n, out);
}
void attendBlock(const Kernels& k, const AttentionBlock& block) { k.attendBlock(block); }
void attendBlock(const Kernels& k, const HalfAttentionBlock& block) { k.attendHalfBlock(block); }

}  // namespace

// A task is one token's key/value head over one part of its span: every query head of the group meets
// each key and value the task reads, so the threads share the reading of the cache instead of each
// fetching all of it. The parts are merged by their largest scores, as a running softmax would.
template <class Element>
void attendByRows(ThreadPool& pool, const Kernels& kernels, const AttentionProblemOf<Element>& p, AttentionRows& scratch) {
    const std::size_t group = p.heads / p.kvHeads;
    const std::size_t units = p.tokens * p.kvHeads;
    const std::size_t wanted = (pool.size() + units - 1) / units;
    // Causal spans only grow from token to token; those that see later tokens shrink instead.
    const Span front = spanOf(p, 0), back = spanOf(p, p.tokens - 1);
    const std::size_t longest = std::max(front.end - front.first, back.end - back.first);
    const std::size_t parts = std::clamp<std::size_t>(longest / kMinPartPositions, 1, wanted);
    const std::size_t partLength = (longest + parts - 1) / parts;
    const std::size_t tasks = units * parts;
    scratch.maximum.resize(tasks * group);
    scratch.total.resize(tasks * group);
    scratch.out.resize(tasks * group * p.valueDim);
    // One token keeps every head's scores of its part, so the heads of a group meet each block of keys
    // and values while it is in the first-level cache; a few tokens keep one head's at a time.
    const bool headsTogether = p.tokens == 1;
    const std::size_t scoreRows = headsTogether ? group : 1;
    scratch.scores.resize(tasks * scoreRows * partLength);
    pool.parallelFor(tasks, [&](std::size_t task) {
        const std::size_t unit = task / parts, part = task % parts;
        const std::size_t t = unit / p.kvHeads, kvHead = unit % p.kvHeads;
        const Span s = spanOf(p, t);
        const std::size_t length = (s.end - s.first + parts - 1) / parts;
        const std::size_t first = std::min(s.first + part * length, s.end), end = std::min(first + length, s.end);
        float* rows = scratch.scores.data() + task * scoreRows * partLength;
        const Element* keys = p.keys + kvHead * p.headDim;
        const Element* values = p.values + kvHead * p.valueDim;
        const auto query = [&](std::size_t g) { return p.queries + t * p.queryStride + (kvHead * group + g) * p.headDim; };
        // Head g of the group: its part's largest score, sum of weights and weighted sum of values.
        const auto slot = [&](std::size_t g) { return task * group + g; };
        const auto out = [&](std::size_t g) { return scratch.out.data() + slot(g) * p.valueDim; };
        const auto finish = [&](std::size_t g, float* row) {   // softmax weights of head g's scores
            const std::span<float> scores(row, end - first);
            if (p.softCap > 0.0f) softCap(scores, p.softCap);
            const float maximum = *std::max_element(scores.begin(), scores.end());
            scratch.maximum[slot(g)] = maximum;
            scratch.total[slot(g)] = kernels.expSum(row, scores.size(), maximum);
        };
        if (first == end) {
            for (std::size_t g = 0; g < group; ++g) {
                scratch.maximum[slot(g)] = -std::numeric_limits<float>::infinity();
                scratch.total[slot(g)] = 0.0f;
                std::fill_n(out(g), p.valueDim, 0.0f);
            }
            return;
        }
        if (!headsTogether) {
            for (std::size_t g = 0; g < group; ++g) {
                dots(kernels, query(g), keys + first * p.keyStride, p.keyStride, end - first, p.headDim, rows);
                finish(g, rows);
                weightedSum(kernels, rows, values + first * p.valueStride, p.valueStride, end - first, p.valueDim, out(g));
            }
            return;
        }
        for (std::size_t b = first; b < end; b += kKeyBlock) {
            const std::size_t count = std::min(kKeyBlock, end - b);
            for (std::size_t g = 0; g < group; ++g) {
                dots(kernels, query(g), keys + b * p.keyStride, p.keyStride, count, p.headDim, rows + g * partLength + (b - first));
            }
        }
        for (std::size_t g = 0; g < group; ++g) finish(g, rows + g * partLength);
        for (std::size_t c = 0; c < p.valueDim; c += kValueChunk) {
            const std::size_t width = std::min(kValueChunk, p.valueDim - c);
            for (std::size_t g = 0; g < group; ++g) {
                weightedSum(kernels, rows + g * partLength, values + first * p.valueStride + c, p.valueStride, end - first,
                            width, out(g) + c);
            }
        }
    });
    // Each head's parts weighed by e^(their largest score - the largest of all), over the sum of weights.
    scratch.weights.resize(parts);
    for (std::size_t unit = 0; unit < units; ++unit) {
        const std::size_t t = unit / p.kvHeads, kvHead = unit % p.kvHeads;
        for (std::size_t g = 0; g < group; ++g) {
            const std::size_t firstSlot = unit * parts * group + g;
            float largest = -std::numeric_limits<float>::infinity();
            for (std::size_t part = 0; part < parts; ++part) largest = std::max(largest, scratch.maximum[firstSlot + part * group]);
            double sum = 0.0;
            for (std::size_t part = 0; part < parts; ++part) {
                const float m = scratch.maximum[firstSlot + part * group];
                scratch.weights[part] = m == -std::numeric_limits<float>::infinity() ? 0.0f : std::exp(m - largest);
                sum += static_cast<double>(scratch.weights[part]) * scratch.total[firstSlot + part * group];
            }
            for (float& w : scratch.weights) w = static_cast<float>(w / sum);
            kernels.weightedSum(scratch.weights.data(), scratch.out.data() + firstSlot * p.valueDim, group * p.valueDim, parts,
                                p.valueDim, p.out + t * p.outStride + (kvHead * group + g) * p.valueDim);
        }
    }
}

namespace {

// A task's copies: its queries gathered as columns, and the running sums.
struct TileScratch {
    std::vector<float> queries, weights, rescale, maximum, total, out;
    std::vector<std::int32_t> first, end;
};

std::size_t paddedRows(std::size_t rows) { return (rows + kAttentionRowStep - 1) / kAttentionRowStep * kAttentionRowStep; }

}  // namespace

std::size_t tileScratchBytes(std::size_t heads, std::size_t kvHeads, std::size_t headDim, std::size_t valueDim,
                             AttentionMask mask) {
    const std::size_t tile = mask == AttentionMask::none ? kUnmaskedQueryTile : kQueryTile;
    const std::size_t padded = paddedRows(tile * (heads / std::max<std::size_t>(kvHeads, 1)));
    // And a block of keys widened from half precision.
    return padded * ((headDim + kAttentionKeys + 3 + valueDim) * sizeof(float) + 2 * sizeof(std::int32_t)) +
           kAttentionKeys * headDim * sizeof(float);
}

template <class Element>
void attendByTiles(ThreadPool& pool, const Kernels& kernels, const AttentionProblemOf<Element>& p, AttentionMask mask) {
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
        AttentionBlockOf<Element> block{s.queries.data(), nullptr, p.keyStride, nullptr, p.valueStride, padded, p.headDim, p.valueDim,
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
            attendBlock(kernels, block);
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

template void attendByRows(ThreadPool&, const Kernels&, const AttentionProblem&, AttentionRows&);
template void attendByRows(ThreadPool&, const Kernels&, const HalfAttentionProblem&, AttentionRows&);
template void attendByTiles(ThreadPool&, const Kernels&, const AttentionProblem&, AttentionMask);
template void attendByTiles(ThreadPool&, const Kernels&, const HalfAttentionProblem&, AttentionMask);

}  // namespace velmora::lm
