// Attention of the float path: a task is one head and one tile of query rows, which meets the keys a
// block at a time with a running softmax (the language runtime's block kernel), so no row of scores
// over every key is ever stored and each block of keys and values is read while it is in cache.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "float_path.h"
#include "lm/attention_block.h"
#include "lm/kernels.h"

namespace velmora::images::nn::detail {
namespace {

constexpr std::size_t kQueryRows = 64;  // a multiple of lm::kAttentionRowStep

struct TileScratch {
    std::vector<float> queries, weights, rescale, maximum, total, out;
    std::vector<std::int32_t> first, end;
};

}  // namespace

void attention(const float* q, std::size_t qStride, const float* k, const float* v, std::size_t kvStride, std::size_t tq, std::size_t tk,
               std::size_t heads, std::size_t headDim, bool causal, float* out) {
    static_assert(kQueryRows % lm::kAttentionRowStep == 0);
    const LayerTimer timer(LayerKind::attention);
    const auto& kernels = lm::kernels();
    const std::size_t tiles = (tq + kQueryRows - 1) / kQueryRows, width = heads * headDim;
    const float scale = float(1.0 / std::sqrt(double(headDim)));
    countMultiplyAdds(2 * std::uint64_t(tq) * tk * width);
    const std::ptrdiff_t tasks = std::ptrdiff_t(heads * tiles);
#pragma omp parallel for schedule(dynamic)
    for (std::ptrdiff_t task = 0; task < tasks; ++task) {
        const std::size_t head = std::size_t(task) % heads, t0 = std::size_t(task) / heads * kQueryRows;
        const std::size_t rows = std::min(kQueryRows, tq - t0);
        thread_local TileScratch s;
        s.queries.assign(headDim * kQueryRows, 0.0f);
        s.weights.resize(lm::kAttentionKeys * kQueryRows);
        s.rescale.resize(kQueryRows);
        s.maximum.assign(kQueryRows, -std::numeric_limits<float>::infinity());
        s.total.assign(kQueryRows, 0.0f);
        s.out.assign(kQueryRows * headDim, 0.0f);
        s.first.assign(kQueryRows, 0);
        s.end.assign(kQueryRows, 0);
        for (std::size_t r = 0; r < rows; ++r) {
            const float* query = q + (t0 + r) * qStride + head * headDim;
            for (std::size_t d = 0; d < headDim; ++d) s.queries[d * kQueryRows + r] = query[d] * scale;
        }
        lm::AttentionBlock block{s.queries.data(), nullptr, kvStride, nullptr, kvStride, kQueryRows, headDim, headDim,
                                 s.first.data(), s.end.data(), 0.0f, s.weights.data(), s.rescale.data(),
                                 s.maximum.data(), s.total.data(), s.out.data()};
        const std::size_t keys = causal ? std::min(tk, t0 + rows) : tk;
        for (std::size_t k0 = 0; k0 < keys; k0 += lm::kAttentionKeys) {
            for (std::size_t r = 0; r < rows; ++r) {
                const std::size_t end = std::min(causal ? std::min(tk, t0 + r + 1) : tk, k0 + lm::kAttentionKeys);
                s.end[r] = end > k0 ? std::int32_t(end - k0) : 0;
            }
            block.keys = k + k0 * kvStride + head * headDim;
            block.values = v + k0 * kvStride + head * headDim;
            kernels.attendBlock(block);
        }
        for (std::size_t r = 0; r < rows; ++r) {
            const float inverse = 1.0f / s.total[r];
            const float* sums = s.out.data() + r * headDim;
            float* row = out + (t0 + r) * width + head * headDim;
            for (std::size_t d = 0; d < headDim; ++d) row[d] = sums[d] * inverse;
        }
    }
}

}  // namespace velmora::images::nn::detail
