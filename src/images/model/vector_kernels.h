#pragma once
// Kept apart from the other headers: the instruction-set variants include it, and an inline function
// they saw could be merged across them.
#include <cstddef>
#include <cstdint>

namespace velmora::images::nn::detail {

// Row and element kernels; each runs on the calling thread over the range it is given.
struct VectorKernels {
    // y[r, c] = x[r, c] * scale[c] + shift[c], then SiLU when silu.
    void (*scaleShift)(const float* x, float* y, std::size_t rows, std::size_t channels, const float* scale,
                       const float* shift, bool silu);
    // sums[c] += x[r, c] - centre[c]; squares[c] += (x[r, c] - centre[c])^2 over the rows.
    void (*channelMoments)(const float* x, std::size_t rows, std::size_t channels, const float* centre, float* sums,
                           float* squares);
    // Layer norm of each row: y = (x - mean) / sqrt(variance + eps) * weight + bias.
    void (*layerNormRows)(const float* x, float* y, std::size_t rows, std::size_t channels, const float* weight,
                          const float* bias, float eps);
    void (*silu)(float* x, std::size_t n);
    void (*add)(float* x, const float* y, std::size_t n);
    // Round to nearest even, as the BF16 products read their operands.
    void (*toBfloat16)(const float* x, std::uint16_t* y, std::size_t n);
};
const VectorKernels& vectorKernels();
const VectorKernels& portableVectorKernels();
const VectorKernels* avx512VectorKernels();  // null when the processor lacks AVX-512
const VectorKernels* avx2VectorKernels();    // null when the processor lacks AVX2 or FMA

}  // namespace velmora::images::nn::detail
