#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lm/tensor_type.h"

namespace velmora::lm {

// Prompt chunks multiply integer weights by activations quantised to 16 bits (to 8 bits per block of
// 32 where the CPU multiplies bytes at full width: the byte tiles), so the CPU's integer multiply-add
// does the work at full width. Weight rows of every integer format are decoded once per
// chunk to one layout: w[i] = scale[i / scaleBlock] * v[i] + offset[i / 16]. Rows lie in groups of
// kGroupRows, interleaved so that one vector holds a pair of columns of every row of a group.
struct DecodedRows {
    std::size_t rows = 0;   // stored up to a multiple of kTileRows (padding rows are zero)
    std::size_t columns = 0;
    std::size_t scaleBlock = 32;   // values per scale: 16 or 32
    bool hasOffsets = false;       // false: every offset is zero
    // Per group, per pair of columns p: each row's v[2p] and v[2p + 1].
    const std::int16_t* values = nullptr;
    // Per group, per block of scaleBlock columns: each row's scale.
    const float* scales = nullptr;
    // Per group, per 16 columns: each row's offset.
    const float* offsets = nullptr;
    // Byte tiles only (decodeRows with bytes), in place of `values`: per group, per four columns q, each
    // row's v[4q] to v[4q + 3]; and per group, per scale block, each row's sum of v there times -128.
    const std::int8_t* quads = nullptr;
    const std::int32_t* corrections = nullptr;
};

// Each token's activations share one scale: x[i] ~= scale * q[i], |q[i]| <= kActivationLevels.
struct QuantisedTokens {
    std::size_t tokens = 0;   // stored up to a multiple of kTileTokens (padding tokens are zero)
    std::size_t columns = 0;
    const std::int16_t* values = nullptr;   // tokens x columns
    const float* scales = nullptr;          // a scale per token
    const float* sums = nullptr;            // tokens x columns / 16: the sum of x over those 16 values
    // Byte tiles only, in place of values and scales: x[i] ~= blockScales[i / 32] * (bytes[i] - 128),
    // |bytes[i] - 128| <= kByteLevels, a scale per 32 values (tokens x columns / 32).
    const std::uint8_t* bytes = nullptr;
    const float* blockScales = nullptr;
};

constexpr std::size_t kGroupRows = 16, kTileRows = 32, kTileTokens = 6;
constexpr float kActivationLevels = 32767.0f;
constexpr float kByteLevels = 127.0f;

// out[t * outStride + r] = row r of w times token t, for every row and token.
using TileProduct = void (*)(const DecodedRows& w, const QuantisedTokens& x, float* out, std::size_t outStride);

// True for the formats decodeRows reads (the 4- to 8-bit block formats).
bool tilesRead(TensorType type);

// Owns the buffers of DecodedRows and QuantisedTokens; reused from chunk to chunk.
struct DecodedRowsBuffer {
    std::vector<std::int16_t> values;
    std::vector<float> scales, offsets;
    std::vector<std::int8_t> group;   // a group's rows before interleaving
    std::vector<float> groupScales, groupOffsets;
    std::vector<std::int8_t> quads;
    std::vector<std::int32_t> corrections;
    DecodedRows view;
};
struct QuantisedTokensBuffer {
    std::vector<std::int16_t> values;
    std::vector<float> scales, sums;
    std::vector<std::uint8_t> bytes;
    std::vector<float> blockScales;
    QuantisedTokens view;
};

// Rows [firstRow, firstRow + count) of a matrix of a tilesRead type (columns a multiple of 32), laid
// out for the byte tiles when `bytes` (quads and corrections), else for the 16-bit ones (values).
void decodeRows(TensorType type, const std::byte* firstRow, std::size_t rowBytes, std::size_t count, std::size_t columns,
                DecodedRowsBuffer& out, bool bytes = false);

// Sizes the buffer for `tokens` rows of `columns` values, padded to whole tiles with zero tokens, in
// the byte tiles' format when `bytes`.
void reserveTokens(QuantisedTokensBuffer& buffer, std::size_t tokens, std::size_t columns, bool bytes = false);
// Quantises token t (x: columns values) into a buffer sized by reserveTokens, in its format.
void quantizeToken(const float* x, std::size_t t, QuantisedTokensBuffer& buffer);

namespace detail {
// The plain loops of the byte tiles (Kernels::byteTileProduct and quantizeTokenBytes), which tables
// without them leave to the 16-bit tiles; the variants are tested against these.
void portableByteTileProduct(const DecodedRows& w, const QuantisedTokens& x, float* out, std::size_t outStride);
void portableQuantizeTokenBytes(const float* x, std::size_t n, std::uint8_t* q, float* scales, float* sums);
void portableInterleaveQuads(const std::int8_t* rows, std::size_t columns, std::int8_t* out);
}  // namespace detail

}  // namespace velmora::lm
