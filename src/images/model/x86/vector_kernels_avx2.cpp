// Compiled with AVX2 and FMA; chosen at run time only on processors that have them and lack AVX-512.
#include <bit>
#include <cstdint>

#include "model/vector_kernels.h"

namespace velmora::images::nn::detail {
namespace avx2 {
#include "model/vector_kernels.inc"
}  // namespace avx2

const VectorKernels& avx2VectorTable() { return avx2::kTable; }

}  // namespace velmora::images::nn::detail
