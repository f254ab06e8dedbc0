// Compiled with AVX-512 (F, BW, VL) and VNNI; chosen at run time only on CPUs that have them.
#if defined(__x86_64__)
#define LM_KERNELS_NAME "avx512"
#define LM_KERNELS_FUNCTION avx512Table
#include "ops/x86/row_dots.inc"
#endif
