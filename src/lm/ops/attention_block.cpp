#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "lm/ops.h"
#include "ops/kernel_support.h"
#include "tensor/widen_half.h"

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

// The keys and values a block reads, widened to floats, then the float loops.
void portableAttendHalfBlock(const HalfAttentionBlock& b) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < b.rows; ++i) {
        if (b.first[i] < b.end[i]) end = std::max(end, static_cast<std::size_t>(b.end[i]));
    }
    std::vector<float> keys(end * b.headDim), values(end * b.valueDim);
    for (std::size_t j = 0; j < end; ++j) {
        for (std::size_t d = 0; d < b.headDim; ++d) keys[j * b.headDim + d] = widenHalf(b.keys[j * b.keyStride + d]);
        for (std::size_t v = 0; v < b.valueDim; ++v) values[j * b.valueDim + v] = widenHalf(b.values[j * b.valueStride + v]);
    }
    portableAttendBlock({b.queries, keys.data(), b.headDim, values.data(), b.valueDim, b.rows, b.headDim, b.valueDim,
                         b.first, b.end, b.softCap, b.weights, b.rescale, b.maximum, b.total, b.out});
}

}  // namespace velmora::lm::detail
