// Compiled with AVX2, FMA and F16C; chosen at run time only on CPUs that have them.
#if defined(__x86_64__)
#define LM_KERNELS_NAME "avx2"
#define LM_KERNELS_FUNCTION avx2Table
#include "ops/x86/row_dots.inc"
#endif
