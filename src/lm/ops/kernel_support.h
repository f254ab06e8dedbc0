#pragma once
// Shared by the portable kernels and the instruction-set variants (each compiled with its own flags,
// so only declarations live here: an inline function could be merged across them).
#include "lm/kernels.h"
#include "lm/tile_product.h"

namespace velmora::lm::detail {

void matVecWithRowDot(RowDot rowDot, const WeightMatrix& w, const float* x, float* y);
void dequantizeRow(const WeightMatrix& w, std::size_t r, float* out);
void portableTileProduct(const DecodedRows& w, const QuantisedTokens& x, float* out, std::size_t outStride);
void portableAttendBlock(const AttentionBlock& block);
void portableAttendHalfBlock(const HalfAttentionBlock& block);
float portableQuantizeToken(const float* x, std::size_t n, std::int16_t* q, float* sums);
void portableInterleaveRows(const std::int8_t* rows, std::size_t columns, std::int16_t* out);
void portableQuantizeBlocks(const float* x, std::size_t columns, ActivationBlock* out);
void portablePanelProduct(const float* panel, const float* packed, std::size_t depth, std::size_t tokens,
                          std::size_t rows, float* out, std::size_t outStride);

const Kernels& avx2Table();     // call only when the CPU has AVX2, FMA and F16C
const Kernels& avx512Table();   // call only when the CPU has AVX-512 F, BW, VL and VNNI

}  // namespace velmora::lm::detail
