#pragma once
#include <cstddef>
#include <cstdint>

namespace velmora::lm {

// Keys a tile of prompt queries meets at a time, and the multiple its query rows are padded to.
constexpr std::size_t kAttentionKeys = 64, kAttentionRowStep = 16;

// One block of keys against a tile of query rows, with a running softmax: each row's scores over
// the keys it sees are folded into its maximum, its sum of weights and its weighted sum of values.
// Rows lie side by side, so each step of the softmax covers several rows at once. Keys and values are
// floats, or half-precision bits (std::uint16_t) as the key/value cache keeps them.
template <class Element>
struct AttentionBlockOf {
    const float* queries;   // headDim x rows: the rows' queries as columns, already scaled
    const Element* keys;    // key j: headDim values at keys + j * keyStride
    std::size_t keyStride;
    const Element* values;  // key j: valueDim values at values + j * valueStride
    std::size_t valueStride;
    std::size_t rows;       // a multiple of kAttentionRowStep
    std::size_t headDim, valueDim;
    const std::int32_t* first;   // per row, the keys it sees: [first, end); empty for none
    const std::int32_t* end;
    float softCap;          // scores become tanh(s / cap) * cap; 0: none
    float* weights;         // kAttentionKeys x rows, scratch: scores, then weights
    float* rescale;         // per row, scratch
    float* maximum;         // per row: the largest score so far (-infinity before any)
    float* total;           // per row: the sum of e^(score - maximum) so far
    float* out;             // rows x valueDim: the weighted sum of values so far
};
using AttentionBlock = AttentionBlockOf<float>;
using HalfAttentionBlock = AttentionBlockOf<std::uint16_t>;

}  // namespace velmora::lm
