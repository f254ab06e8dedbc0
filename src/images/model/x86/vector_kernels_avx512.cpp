// Compiled with AVX-512 (F, BW, VL, DQ); chosen at run time only on processors that have them.
#include <bit>
#include <cstdint>

#include "model/vector_kernels.h"

namespace velmora::images::nn::detail {
namespace avx512 {
#include "model/vector_kernels.inc"
}  // namespace avx512

const VectorKernels& avx512VectorTable() { return avx512::kTable; }

}  // namespace velmora::images::nn::detail
