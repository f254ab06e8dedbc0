#include "lm/kernels.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace velmora::lm {

namespace {

float scalarDot(const float* a, const float* b, std::size_t n) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

void scalarRow(const WeightMatrix& w, std::size_t r, float* out) {
    dequantize(w.type, w.data + r * w.rowBytes, out, w.columns);
}

// One block at a time: quantised rows are expanded into a small buffer and never copied whole.
void scalarMatVec(const WeightMatrix& w, const float* x, float* y) {
    if (w.type == TensorType::f32 && reinterpret_cast<std::uintptr_t>(w.data) % alignof(float) == 0 &&
        w.rowBytes % alignof(float) == 0) {
        for (std::size_t r = 0; r < w.rows; ++r) {
            y[r] = scalarDot(reinterpret_cast<const float*>(w.data + r * w.rowBytes), x, w.columns);
        }
        return;
    }
    const auto traits = *tensorTypeTraits(static_cast<std::uint32_t>(w.type));
    const std::size_t chunkValues = traits.blockValues == 1 ? 256 : traits.blockValues;
    const std::size_t chunkBytes = chunkValues / traits.blockValues * traits.blockBytes;
    float buffer[256];
    for (std::size_t r = 0; r < w.rows; ++r) {
        const std::byte* row = w.data + r * w.rowBytes;
        float sum = 0.0f;
        std::size_t c = 0;
        for (; c + chunkValues <= w.columns; c += chunkValues) {
            dequantize(w.type, row + c / chunkValues * chunkBytes, buffer, chunkValues);
            sum += scalarDot(buffer, x + c, chunkValues);
        }
        if (c < w.columns) {  // only element types (block of one) leave a tail
            dequantize(w.type, row + c / traits.blockValues * traits.blockBytes, buffer, w.columns - c);
            sum += scalarDot(buffer, x + c, w.columns - c);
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
