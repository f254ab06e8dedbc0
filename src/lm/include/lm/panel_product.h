#pragma once
#include <cstddef>

#include "lm/tensor_type.h"

namespace velmora::lm {

// Many tokens times float weights (f32, f16, bf16) as a blocked matrix product. Weights are converted
// kPanelRows rows at a time to a panel of floats stored column by column, so one load holds a column of
// every row of the panel; tokens are copied once per product into blocks of kPanelTokens stored the same
// way, so one load broadcasts a value of a token. A kernel then keeps a whole block by panel of sums in
// registers while it walks the columns.
constexpr std::size_t kPanelRows = 32, kPanelTokens = 12;

// Packed tokens: block b (tokens [b * kPanelTokens, (b + 1) * kPanelTokens)) at b * depth * kPanelTokens,
// value k of its token t at [k * kPanelTokens + t]; tokens past the end are zero.
// out[t * outStride + r] = sum over k of token t's value k times panel[k * kPanelRows + r], for the first
// `tokens` tokens of the blocks at `packed` and the first `rows` (at most kPanelRows) rows of the panel.
using PanelProduct = void (*)(const float* panel, const float* packed, std::size_t depth, std::size_t tokens,
                              std::size_t rows, float* out, std::size_t outStride);

// True for the formats packPanel reads.
bool panelsRead(TensorType type);

// Rows [0, count) (count at most kPanelRows, each `columns` values rowBytes apart from firstRow) into
// `panel` (columns * kPanelRows floats); the rows past count are zero.
void packPanel(TensorType type, const std::byte* firstRow, std::size_t rowBytes, std::size_t count, std::size_t columns,
               float* panel);

// Floats a packed copy of `tokens` tokens of `columns` values takes.
std::size_t packedTokensSize(std::size_t tokens, std::size_t columns);
// Block b of the tokens (x + t * xStride, each `columns` values) into its place in `packed`.
void packTokenBlock(const float* x, std::size_t xStride, std::size_t tokens, std::size_t columns, std::size_t b,
                    float* packed);

}  // namespace velmora::lm
