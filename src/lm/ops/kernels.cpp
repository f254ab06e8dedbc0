#include "lm/kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "lm/ops.h"
#include "ops/block_decoders.h"
#include "ops/kernel_support.h"
#include "tensor/widen_half.h"

namespace velmora::lm {

namespace {

using namespace detail;

float widen(float x) { return x; }
float widen(std::uint16_t bits) { return widenHalf(bits); }

// Eight running sums let the compiler keep several multiply-adds in flight.
template <class Element>
float scalarDot(const float* a, const Element* b, std::size_t n) {
    float sums[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (std::size_t j = 0; j < 8; ++j) sums[j] += a[i + j] * widen(b[i + j]);
    }
    float sum = ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
    for (; i < n; ++i) sum += a[i] * widen(b[i]);
    return sum;
}

template <class Element>
void scalarDots(const float* x, const Element* rows, std::size_t rowStride, std::size_t count, std::size_t n,
                float* out) {
    for (std::size_t s = 0; s < count; ++s) out[s] = scalarDot(x, rows + s * rowStride, n);
}

template <class Element>
void scalarWeightedSum(const float* weights, const Element* rows, std::size_t rowStride, std::size_t count,
                       std::size_t n, float* out) {
    std::fill(out, out + n, 0.0f);
    for (std::size_t s = 0; s < count; ++s) {
        for (std::size_t i = 0; i < n; ++i) out[i] += weights[s] * widen(rows[s * rowStride + i]);
    }
}

void scalarToHalves(const float* x, std::size_t n, std::uint16_t* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = floatToHalf(x[i]);
}

const ActivationBlock* blocks(const std::byte* p) { return reinterpret_cast<const ActivationBlock*>(p); }
const WideActivationBlock* wideBlocks(const std::byte* p) { return reinterpret_cast<const WideActivationBlock*>(p); }
const ActivationSuperBlock* superBlocks(const std::byte* p) { return reinterpret_cast<const ActivationSuperBlock*>(p); }

// Each portable row dot runs the tokens one by one over a row decoded to integers block by block.
template <class PerToken>
void eachToken(const std::byte* activations, std::size_t stride, std::size_t tokens, float* out, PerToken&& perToken) {
    for (std::size_t t = 0; t < tokens; ++t) out[t] = perToken(activations + t * stride);
}

template <TensorType type, std::size_t blockBytes>
void smallBlockRowDot(const std::byte* row, const std::byte* activations, std::size_t stride, std::size_t tokens,
                      std::size_t columns, float* out) {
    for (std::size_t t = 0; t < tokens; ++t) out[t] = 0.0f;
    SmallBlock s;
    for (std::size_t b = 0; b < columns / 32; ++b) {
        decodeSmallBlock<type>(row + b * blockBytes, s);
        const auto product = [&s](const auto& a) {
            int sum = 0;
            for (int j = 0; j < 32; ++j) sum += s.q[j] * a.q[j];
            return s.d * a.d * static_cast<float>(sum);
        };
        for (std::size_t t = 0; t < tokens; ++t) {
            if constexpr (type == TensorType::q8_0) {
                out[t] += product(wideBlocks(activations + t * stride)[b]);   // Q8_0 has no minimum
            } else {
                const ActivationBlock& a = blocks(activations + t * stride)[b];
                out[t] += product(a) + s.m * a.sum;
            }
        }
    }
}

// Q4_0 over grouped activations: the unsigned 4-bit values' integer dot product plus the group's
// offset is the block's exact integer product, scaled once.
void q4GroupRowDot(const std::byte* row, const std::byte* activations, std::size_t stride, std::size_t tokens,
                   std::size_t columns, float* out) {
    for (std::size_t t = 0; t < tokens; ++t) out[t] = 0.0f;
    SmallBlock s;
    for (std::size_t b = 0; b < columns / 32; ++b) {
        decodeSmallBlock<TensorType::q4_0>(row + b * 18, s);
        const std::size_t k = b % 4;
        for (std::size_t t = 0; t < tokens; ++t) {
            const ActivationGroup& a = reinterpret_cast<const ActivationGroup*>(activations + t * stride)[b / 4];
            int sum = a.offsets[4 * k];
            for (std::size_t i = 0; i < 16; ++i) {
                sum += (s.q[i] + 8) * a.low[16 * k + i] + (s.q[16 + i] + 8) * a.high[16 * k + i];
            }
            out[t] += s.d * a.d[4 * k] * static_cast<float>(sum);
        }
    }
}

template <TensorType type, std::size_t blockBytes>
void superBlockRowDot(const std::byte* row, const std::byte* activations, std::size_t stride, std::size_t tokens,
                      std::size_t columns, float* out) {
    for (std::size_t t = 0; t < tokens; ++t) out[t] = 0.0f;
    SuperBlock s;
    for (std::size_t b = 0; b < columns / 256; ++b) {
        decodeSuperBlock<type>(row + b * blockBytes, s);
        const int groups = 256 / s.groupSize;
        for (std::size_t t = 0; t < tokens; ++t) {
            const ActivationSuperBlock& a = superBlocks(activations + t * stride)[b];
            int scaled = 0, minimums = 0;
            for (int g = 0; g < groups; ++g) {
                int sum = 0;
                for (int i = g * s.groupSize; i < (g + 1) * s.groupSize; ++i) sum += s.q[i] * a.q[i];
                scaled += s.scale[g] * sum;
                const int sixteens = s.groupSize / 16;
                int activationSum = 0;
                for (int k = 0; k < sixteens; ++k) activationSum += a.sums[g * sixteens + k];
                minimums += s.minimum[g] * activationSum;
            }
            out[t] += a.d * (s.d * static_cast<float>(scaled) - s.dmin * static_cast<float>(minimums));
        }
    }
}

// Float formats: the activations stay floats.
template <TensorType type>
void floatRowDot(const std::byte* row, const std::byte* activations, std::size_t stride, std::size_t tokens,
                 std::size_t columns, float* out) {
    constexpr std::size_t kChunk = 256;
    float buffer[kChunk];
    const std::size_t valueBytes = type == TensorType::f32 ? 4 : 2;
    for (std::size_t t = 0; t < tokens; ++t) out[t] = 0.0f;
    for (std::size_t c = 0; c < columns; c += kChunk) {
        const std::size_t n = std::min(kChunk, columns - c);
        dequantize(type, row + c * valueBytes, buffer, n);
        for (std::size_t t = 0; t < tokens; ++t) {
            float x[kChunk];
            std::memcpy(x, activations + t * stride + c * 4, n * 4);
            out[t] += scalarDot(buffer, x, n);
        }
    }
}

void referenceMatVec(const WeightMatrix& w, const float* x, float* y);

void softCapValues(float* x, std::size_t n, float cap) { softCap(std::span(x, n), cap); }

constexpr Kernels kReference{
    "portable",
    referenceMatVec,
    detail::dequantizeRow,
    scalarDots<float>,
    scalarWeightedSum<float>,
    scalarDots<std::uint16_t>,
    scalarWeightedSum<std::uint16_t>,
    scalarToHalves,
    detail::portableTileProduct,
    detail::portableQuantizeToken,
    detail::portableInterleaveRows,
    expShiftedSum,
    applyGatedActivation,
    softCapValues,
    detail::portableAttendBlock,
    detail::portableAttendHalfBlock,
    detail::portableQuantizeBlocks,
    detail::portablePanelProduct,
    {
        floatRowDot<TensorType::f32>,                             // 0
        floatRowDot<TensorType::f16>,                             // 1
        q4GroupRowDot,                                            // 2
        smallBlockRowDot<TensorType::q4_1, 20>,                   // 3
        nullptr, nullptr,                                         // 4, 5
        smallBlockRowDot<TensorType::q5_0, 22>,                   // 6
        smallBlockRowDot<TensorType::q5_1, 24>,                   // 7
        smallBlockRowDot<TensorType::q8_0, 34>,                   // 8
        nullptr, nullptr, nullptr,                                // 9 to 11
        superBlockRowDot<TensorType::q4_K, 144>,                  // 12
        superBlockRowDot<TensorType::q5_K, 176>,                  // 13
        superBlockRowDot<TensorType::q6_K, 210>,                  // 14
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,   // 15 to 22
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,            // 23 to 29
        floatRowDot<TensorType::bf16>,                            // 30
    },
    {},
    nullptr,   // the 16-bit tiles: plain loops gain nothing from bytes
    nullptr,
    nullptr,
};

void referenceMatVec(const WeightMatrix& w, const float* x, float* y) {
    detail::matVecWithRowDot(kReference.rowDot[static_cast<std::size_t>(w.type)], w, x, y);
}

// clang does not know "f16c" as a __builtin_cpu_supports feature; ask CPUID (leaf 1, ECX bit 29).
bool hasF16c() {
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 29)) != 0;
#else
    return false;
#endif
}

bool hasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && hasF16c();
#else
    return false;
#endif
}

bool hasAvx512() {
#if defined(__x86_64__) && defined(__GNUC__)
    return hasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni");
#else
    return false;
#endif
}

const Kernels& bestKernels() {
    if (const Kernels* k = avx512Kernels()) return *k;
    if (const Kernels* k = avx2Kernels()) return *k;
    return kReference;
}

std::atomic<const Kernels*> active{nullptr};

}  // namespace

ActivationFormat activationFormat(TensorType weights) {
    switch (weights) {
        case TensorType::q4_0:
            return ActivationFormat::q8Groups;
        case TensorType::q4_1: case TensorType::q5_0: case TensorType::q5_1:
            return ActivationFormat::q8Blocks;
        case TensorType::q8_0:
            return ActivationFormat::q16Blocks;
        case TensorType::q4_K: case TensorType::q5_K: case TensorType::q6_K:
            return ActivationFormat::q8SuperBlocks;
        default:
            return ActivationFormat::f32;
    }
}

std::size_t activationRowBytes(TensorType weights, std::size_t columns) {
    switch (activationFormat(weights)) {
        case ActivationFormat::q8Blocks: return columns / 32 * sizeof(ActivationBlock);
        case ActivationFormat::q8Groups: return (columns / 32 + 3) / 4 * sizeof(ActivationGroup);
        case ActivationFormat::q16Blocks: return columns / 32 * sizeof(WideActivationBlock);
        case ActivationFormat::q8SuperBlocks: return columns / 256 * sizeof(ActivationSuperBlock);
        case ActivationFormat::f32: break;
    }
    return columns * sizeof(float);
}

// Symmetric rounding to the nearest of 255 (or 65535) levels spanning the block's largest magnitude.
void quantizeActivations(TensorType weights, const float* x, std::size_t columns, std::byte* out) {
    const auto quantizeBlock = []<class Integer>(const float* v, std::size_t n, Integer* q) {
        constexpr float kLargest = std::is_same_v<Integer, std::int8_t> ? 127.0f : 32767.0f;
        float largest = 0.0f;
        for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(v[i]));
        const float d = largest / kLargest;
        const float inverse = d > 0.0f ? 1.0f / d : 0.0f;
        for (std::size_t i = 0; i < n; ++i) q[i] = static_cast<Integer>(std::lrintf(v[i] * inverse));
        return d;
    };
    switch (activationFormat(weights)) {
        case ActivationFormat::q8Groups: {
            std::vector<ActivationBlock> blocks(columns / 32);
            quantizeActivations(TensorType::q4_1, x, columns, reinterpret_cast<std::byte*>(blocks.data()));
            groupBlocks(blocks.data(), blocks.size(), reinterpret_cast<ActivationGroup*>(out));
            return;
        }
        case ActivationFormat::q8Blocks:
            for (std::size_t b = 0; b < columns / 32; ++b) {
                ActivationBlock block;
                block.d = quantizeBlock(x + 32 * b, 32, block.q);
                int sum = 0;
                for (std::int8_t q : block.q) sum += q;
                block.sum = block.d * static_cast<float>(sum);
                std::memcpy(out + b * sizeof block, &block, sizeof block);
            }
            return;
        case ActivationFormat::q16Blocks:
            for (std::size_t b = 0; b < columns / 32; ++b) {
                WideActivationBlock block;
                block.d = quantizeBlock(x + 32 * b, 32, block.q);
                std::memcpy(out + b * sizeof block, &block, sizeof block);
            }
            return;
        case ActivationFormat::q8SuperBlocks:
            for (std::size_t b = 0; b < columns / 256; ++b) {
                ActivationSuperBlock block;
                block.d = quantizeBlock(x + 256 * b, 256, block.q);
                for (int g = 0; g < 16; ++g) {
                    int sum = 0;
                    for (int i = 0; i < 16; ++i) sum += block.q[16 * g + i];
                    block.sums[g] = static_cast<std::int16_t>(sum);
                }
                std::memcpy(out + b * sizeof block, &block, sizeof block);
            }
            return;
        case ActivationFormat::f32:
            std::memcpy(out, x, columns * sizeof(float));
            return;
    }
}

void groupBlocks(const ActivationBlock* blocks, std::size_t count, ActivationGroup* out) {
    for (std::size_t g = 0; g < (count + 3) / 4; ++g) {
        ActivationGroup group{};
        for (std::size_t k = 0; k < 4 && 4 * g + k < count; ++k) {
            const ActivationBlock& b = blocks[4 * g + k];
            std::memcpy(group.low + 16 * k, b.q, 16);
            std::memcpy(group.high + 16 * k, b.q + 16, 16);
            int sum = 0;
            for (std::int8_t q : b.q) sum += q;
            group.offsets[4 * k] = -8 * sum;
            std::fill(group.d + 4 * k, group.d + 4 * k + 4, b.d);
        }
        std::memcpy(out + g, &group, sizeof group);
    }
}

namespace detail {

void portableQuantizeBlocks(const float* x, std::size_t columns, ActivationBlock* out) {
    quantizeActivations(TensorType::q4_1, x, columns, reinterpret_cast<std::byte*>(out));
}

void dequantizeRow(const WeightMatrix& w, std::size_t r, float* out) {
    dequantize(w.type, w.data + r * w.rowBytes, out, w.columns);
}

void matVecWithRowDot(RowDot rowDot, const WeightMatrix& w, const float* x, float* y) {
    std::vector<std::byte> activations(activationRowBytes(w.type, w.columns));
    quantizeActivations(w.type, x, w.columns, activations.data());
    for (std::size_t r = 0; r < w.rows; ++r) rowDot(w.data + r * w.rowBytes, activations.data(), 0, 1, w.columns, y + r);
}

}  // namespace detail

const Kernels& referenceKernels() { return kReference; }
#if defined(__x86_64__)
const Kernels* avx2Kernels() { return hasAvx2() ? &detail::avx2Table() : nullptr; }
const Kernels* avx512Kernels() { return hasAvx512() ? &detail::avx512Table() : nullptr; }
#else
const Kernels* avx2Kernels() { return nullptr; }
const Kernels* avx512Kernels() { return nullptr; }
#endif

const Kernels& kernels() {
    const Kernels* table = active.load(std::memory_order_acquire);
    if (table == nullptr) {
        table = &bestKernels();
        const Kernels* expected = nullptr;
        if (!active.compare_exchange_strong(expected, table, std::memory_order_acq_rel)) table = expected;
    }
    return *table;
}

void setKernels(const Kernels& table) { active.store(&table, std::memory_order_release); }

}  // namespace velmora::lm
