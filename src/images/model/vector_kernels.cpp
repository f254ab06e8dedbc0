#include <bit>
#include <cstdint>

#include "vector_kernels.h"

namespace velmora::images::nn::detail {
namespace portable {
#include "vector_kernels.inc"
}  // namespace portable

const VectorKernels& portableVectorKernels() { return portable::kTable; }

#if defined(__x86_64__)
const VectorKernels& avx512VectorTable();  // x86/vector_kernels_avx512.cpp
const VectorKernels& avx2VectorTable();    // x86/vector_kernels_avx2.cpp

const VectorKernels* avx2VectorKernels() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? &avx2VectorTable() : nullptr;
}

const VectorKernels* avx512VectorKernels() {
    __builtin_cpu_init();
    const bool present = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return present ? &avx512VectorTable() : nullptr;
}
#else
const VectorKernels* avx512VectorKernels() { return nullptr; }
const VectorKernels* avx2VectorKernels() { return nullptr; }
#endif

const VectorKernels& vectorKernels() {
    static const VectorKernels* chosen = [] {
        if (const VectorKernels* wide = avx512VectorKernels()) return wide;
        if (const VectorKernels* wide = avx2VectorKernels()) return wide;
        return &portableVectorKernels();
    }();
    return *chosen;
}

}  // namespace velmora::images::nn::detail
