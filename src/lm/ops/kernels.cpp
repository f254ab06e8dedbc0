#include "lm/kernels.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace velmora::lm {

namespace {

// Eight running sums let the compiler keep several multiply-adds in flight.
float scalarDot(const float* a, const float* b, std::size_t n) {
    float sums[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (std::size_t j = 0; j < 8; ++j) sums[j] += a[i + j] * b[i + j];
    }
    float sum = ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
    for (; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

void scalarRow(const WeightMatrix& w, std::size_t r, float* out) {
    dequantize(w.type, w.data + r * w.rowBytes, out, w.columns);
}

// Quantised rows are expanded a chunk at a time into a small buffer, never copied whole.
void scalarMatVec(const WeightMatrix& w, const float* x, float* y) {
    if (w.type == TensorType::f32 && reinterpret_cast<std::uintptr_t>(w.data) % alignof(float) == 0 &&
        w.rowBytes % alignof(float) == 0) {
        for (std::size_t r = 0; r < w.rows; ++r) {
            y[r] = scalarDot(reinterpret_cast<const float*>(w.data + r * w.rowBytes), x, w.columns);
        }
        return;
    }
    const auto traits = *tensorTypeTraits(static_cast<std::uint32_t>(w.type));
    constexpr std::size_t kChunk = 1024;   // a multiple of every block size
    float buffer[kChunk];
    for (std::size_t r = 0; r < w.rows; ++r) {
        const std::byte* row = w.data + r * w.rowBytes;
        float sum = 0.0f;
        for (std::size_t c = 0; c < w.columns; c += kChunk) {
            const std::size_t n = std::min(kChunk, w.columns - c);
            dequantize(w.type, row + c / traits.blockValues * traits.blockBytes, buffer, n);
            sum += scalarDot(buffer, x + c, n);
        }
        y[r] = sum;
    }
}

constexpr Kernels kReference{scalarMatVec, scalarRow, scalarDot};
std::atomic<const Kernels*> active{&kReference};

}  // namespace

const Kernels& referenceKernels() { return kReference; }
const Kernels& kernels() { return *active.load(std::memory_order_acquire); }
void setKernels(const Kernels& table) { active.store(&table, std::memory_order_release); }

}  // namespace velmora::lm
