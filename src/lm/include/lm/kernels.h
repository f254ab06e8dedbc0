#pragma once
#include <cstddef>

#include "lm/tensor_type.h"

namespace velmora::lm {

// A weight matrix in place in the model file: `rows` rows of `columns` values, each row `rowBytes` long.
struct WeightMatrix {
    TensorType type = TensorType::f32;
    const std::byte* data = nullptr;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::size_t rowBytes = 0;
};

// The named numeric operations the model code calls. The table can be swapped for faster
// implementations (SIMD, threads) without touching the model code.
struct Kernels {
    // y[r] = dot(row r of w, x) for every row; x has w.columns values, y has w.rows.
    void (*matVec)(const WeightMatrix& w, const float* x, float* y);
    // Row r of w as floats (w.columns values).
    void (*row)(const WeightMatrix& w, std::size_t r, float* out);
    float (*dot)(const float* a, const float* b, std::size_t n);
};

const Kernels& referenceKernels();   // plain scalar loops
const Kernels& kernels();            // the table in use
void setKernels(const Kernels& table);

}  // namespace velmora::lm
