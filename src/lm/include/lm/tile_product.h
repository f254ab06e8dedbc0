#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lm/tensor_type.h"

namespace velmora::lm {

// Prompt chunks multiply integer weights by activations quantised to bytes, so the CPU's integer
// multiply-add does the work. Weight rows of every integer format are decoded once per chunk to one
// layout: w[i] = scale[i / 4] * v[i] + offset[i / 16]. Activations of each token are quantised per 32
// values: x[i] ~= d * q[i].
struct DecodedRows {
    std::size_t rows = 0;   // stored up to a multiple of kTileRows (padding rows are zero)
    std::size_t columns = 0;
    const std::int8_t* values = nullptr;    // rows x columns
    const float* scales = nullptr;          // rows x columns / 4
    const float* offsets = nullptr;         // rows x columns / 16
    // offset - 128 * scale per 16 values, for kernels that multiply v + 128 as unsigned bytes.
    const float* unsignedOffsets = nullptr;
};

struct QuantisedTokens {
    std::size_t tokens = 0;   // stored up to a multiple of kTileTokens (padding tokens are zero)
    std::size_t columns = 0;
    const std::int8_t* values = nullptr;   // tokens x columns
    const float* scales = nullptr;         // tokens x columns / 4: d of the value's block
    const float* sums = nullptr;           // tokens x columns / 16: the sum of d * q over those 16 values
};

constexpr std::size_t kTileRows = 4, kTileTokens = 4;
constexpr std::size_t kActivationBlock = 4;

// out[t * outStride + r] = row r of w times token t, for every row and token.
using TileProduct = void (*)(const DecodedRows& w, const QuantisedTokens& x, float* out, std::size_t outStride);

// True for the formats decodeRows reads (the 4- to 8-bit block formats).
bool decodesToBytes(TensorType type);

// Owns the buffers of DecodedRows and QuantisedTokens; reused from chunk to chunk.
struct DecodedRowsBuffer {
    std::vector<std::int8_t> values;
    std::vector<float> scales, offsets, unsignedOffsets;
    DecodedRows view;
};
struct QuantisedTokensBuffer {
    std::vector<std::int8_t> values;
    std::vector<float> scales, sums;
    QuantisedTokens view;
};

// Rows [firstRow, firstRow + count) of a matrix of a decodesToBytes type (columns a multiple of 32).
void decodeRows(TensorType type, const std::byte* firstRow, std::size_t rowBytes, std::size_t count, std::size_t columns,
                DecodedRowsBuffer& out);

// Sizes the buffer for `tokens` rows of `columns` values, padded to whole tiles with zero tokens.
void reserveTokens(QuantisedTokensBuffer& buffer, std::size_t tokens, std::size_t columns);
// Quantises token t (x: columns values) into a buffer sized by reserveTokens.
void quantizeToken(const float* x, std::size_t t, QuantisedTokensBuffer& buffer);

}  // namespace velmora::lm
