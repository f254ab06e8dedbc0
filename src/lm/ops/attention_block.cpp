#include <algorithm>
#include <cmath>
#include <limits>

#include "lm/ops.h"
#include "ops/kernel_support.h"

namespace velmora::lm::detail {

// The plain loops every variant is tested against, a row at a time.
void portableAttendBlock(const AttentionBlock& b) {
    for (std::size_t i = 0; i < b.rows; ++i) {
        const auto first = static_cast<std::size_t>(b.first[i]), end = static_cast<std::size_t>(b.end[i]);
        if (first >= end) continue;
        float scores[kAttentionKeys];
        for (std::size_t j = first; j < end; ++j) {
            const float* key = b.keys + j * b.keyStride;
            float sum = 0.0f;
            for (std::size_t d = 0; d < b.headDim; ++d) sum += b.queries[d * b.rows + i] * key[d];
            scores[j] = b.softCap > 0.0f ? std::tanh(sum / b.softCap) * b.softCap : sum;
        }
        const float largest = std::max(b.maximum[i], *std::max_element(scores + first, scores + end));
        const float rescale = std::exp(b.maximum[i] - largest);   // 0 on a row's first keys
        b.total[i] = b.total[i] * rescale + expShiftedSum(scores + first, end - first, largest);
        b.maximum[i] = largest;
        float* out = b.out + i * b.valueDim;
        for (std::size_t v = 0; v < b.valueDim; ++v) out[v] *= rescale;
        for (std::size_t j = first; j < end; ++j) {
            const float* value = b.values + j * b.valueStride;
            for (std::size_t v = 0; v < b.valueDim; ++v) out[v] += scores[j] * value[v];
        }
    }
}

}  // namespace velmora::lm::detail
