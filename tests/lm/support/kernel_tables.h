#pragma once
#include <vector>

#include "lm/kernels.h"

namespace velmora::lm::test {

// The portable table and each SIMD table this CPU runs: every code path a kernel test covers.
inline std::vector<const Kernels*> everyKernelTable() {
    std::vector<const Kernels*> tables = {&referenceKernels()};
    if (const Kernels* k = avx2Kernels()) tables.push_back(k);
    if (const Kernels* k = avx512Kernels()) tables.push_back(k);
    return tables;
}

}  // namespace velmora::lm::test
