#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lm/kernels.h"
#include "lm/thread_pool.h"

namespace velmora::lm {

// Attention of consecutive tokens over cached keys and values: the query heads of token t (at position
// firstPosition + t) attend to the positions up to their own, or up to `visibleEnd` when that lies
// further (causal; see AttentionMask for the other mask), within `window` positions on sliding layers,
// through their key/value head (heads / kvHeads query heads share one). Keys and values are floats, or
// half-precision bits (std::uint16_t) as the key/value cache keeps them.
template <class Element>
struct AttentionProblemOf {
    const float* queries;   // token t: heads x headDim at queries + t * queryStride, already scaled
    std::size_t queryStride;
    std::size_t tokens, firstPosition;
    const Element* keys;   // position p: kvHeads x headDim at keys + p * keyStride
    std::size_t keyStride;
    const Element* values;   // position p: kvHeads x valueDim
    std::size_t valueStride;
    std::size_t heads, kvHeads, headDim, valueDim;
    std::size_t window;   // 0: every earlier position
    float softCap;        // scores become tanh(s / cap) * cap; 0: none
    float* out;           // token t: heads x valueDim at out + t * outStride
    std::size_t outStride;
    // 0, or at most firstPosition + tokens: the chunk's tokens also see the later ones before this
    // position (an image whose rows attend to each other both ways).
    std::size_t visibleEnd = 0;
};
using AttentionProblem = AttentionProblemOf<float>;
using HalfAttentionProblem = AttentionProblemOf<std::uint16_t>;

// The buffers of attendByRows, kept between calls: per task its scores, and per task and head the
// largest score, the sum of weights and the weighted sum of values.
struct AttentionRows {
    std::vector<float> scores, maximum, total, out, weights;
};

// A few tokens (decode runs one), each over its whole span, split into parts the threads share.
template <class Element>
void attendByRows(ThreadPool& pool, const Kernels& kernels, const AttentionProblemOf<Element>& problem, AttentionRows& rows);

// Which positions a query sees: causal, those up to its own (within the window); none, every position
// [0, firstPosition + tokens), as an image's patches see each other (the window is not used).
enum class AttentionMask { causal, none };

// Queries of a prompt chunk in tiles against keys in blocks that stay in cache while every query of
// the tile meets them, with a running softmax: the cost per query stays flat as prompts grow long.
template <class Element>
void attendByTiles(ThreadPool& pool, const Kernels& kernels, const AttentionProblemOf<Element>& problem,
                   AttentionMask mask = AttentionMask::causal);

// Bytes of the scratch each thread keeps for attendByTiles on a layer of this shape: a tile's query
// rows of every head of a group, their running sums, a block of weights and one of keys widened from halves.
std::size_t tileScratchBytes(std::size_t heads, std::size_t kvHeads, std::size_t headDim, std::size_t valueDim,
                             AttentionMask mask = AttentionMask::causal);

}  // namespace velmora::lm
