#include "lm/panel_product.h"

#include <algorithm>

#include "ops/kernel_support.h"

namespace velmora::lm {

bool panelsRead(TensorType type) { return type == TensorType::f32 || type == TensorType::f16 || type == TensorType::bf16; }

void packPanel(TensorType type, const std::byte* firstRow, std::size_t rowBytes, std::size_t count, std::size_t columns,
               float* panel) {
    if (count < kPanelRows) std::fill_n(panel, columns * kPanelRows, 0.0f);
    // A few columns of every row at a time, so the panel is written in order.
    constexpr std::size_t kChunk = 64;
    float values[kPanelRows][kChunk];
    const std::size_t valueBytes = type == TensorType::f32 ? 4 : 2;
    for (std::size_t c = 0; c < columns; c += kChunk) {
        const std::size_t n = std::min(kChunk, columns - c);
        for (std::size_t r = 0; r < count; ++r) dequantize(type, firstRow + r * rowBytes + c * valueBytes, values[r], n);
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t r = 0; r < count; ++r) panel[(c + k) * kPanelRows + r] = values[r][k];
        }
    }
}

std::size_t packedTokensSize(std::size_t tokens, std::size_t columns) {
    return (tokens + kPanelTokens - 1) / kPanelTokens * kPanelTokens * columns;
}

void packTokenBlock(const float* x, std::size_t xStride, std::size_t tokens, std::size_t columns, std::size_t b,
                    float* packed) {
    float* block = packed + b * columns * kPanelTokens;
    const std::size_t first = b * kPanelTokens, real = std::min(kPanelTokens, tokens - first);
    for (std::size_t t = 0; t < kPanelTokens; ++t) {
        const float* token = x + (first + t) * xStride;
        for (std::size_t k = 0; k < columns; ++k) block[k * kPanelTokens + t] = t < real ? token[k] : 0.0f;
    }
}

namespace detail {

// The plain loops every variant is tested against: a block's sums for the whole panel, then its real
// tokens and rows written out.
void portablePanelProduct(const float* panel, const float* packed, std::size_t depth, std::size_t tokens,
                          std::size_t rows, float* out, std::size_t outStride) {
    for (std::size_t first = 0; first < tokens; first += kPanelTokens) {
        const float* block = packed + first * depth;
        float sums[kPanelTokens][kPanelRows] = {};
        for (std::size_t k = 0; k < depth; ++k) {
            const float* column = panel + k * kPanelRows;
            for (std::size_t t = 0; t < kPanelTokens; ++t) {
                const float v = block[k * kPanelTokens + t];
                for (std::size_t r = 0; r < kPanelRows; ++r) sums[t][r] += v * column[r];
            }
        }
        for (std::size_t t = 0; t < std::min(kPanelTokens, tokens - first); ++t) {
            std::copy_n(sums[t], rows, out + (first + t) * outStride);
        }
    }
}

}  // namespace detail

}  // namespace velmora::lm
