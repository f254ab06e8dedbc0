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

#include "ops/kernel_support.h"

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

void scalarDots(const float* x, const float* rows, std::size_t rowStride, std::size_t count, std::size_t n,
                float* out) {
    for (std::size_t s = 0; s < count; ++s) out[s] = scalarDot(x, rows + s * rowStride, n);
}

void scalarWeightedSum(const float* weights, const float* rows, std::size_t rowStride, std::size_t count,
                       std::size_t n, float* out) {
    std::fill(out, out + n, 0.0f);
    for (std::size_t s = 0; s < count; ++s) {
        for (std::size_t i = 0; i < n; ++i) out[i] += weights[s] * rows[s * rowStride + i];
    }
}

std::uint8_t u8(const std::byte* p, std::size_t i) { return std::to_integer<std::uint8_t>(p[i]); }
float half(const std::byte* p) {
    std::uint16_t bits;
    std::memcpy(&bits, p, 2);
    return halfToFloat(bits);
}

const ActivationBlock* blocks(const std::byte* p) { return reinterpret_cast<const ActivationBlock*>(p); }
const WideActivationBlock* wideBlocks(const std::byte* p) { return reinterpret_cast<const WideActivationBlock*>(p); }
const ActivationSuperBlock* superBlocks(const std::byte* p) { return reinterpret_cast<const ActivationSuperBlock*>(p); }

// Each portable row dot runs the tokens one by one over a row decoded to integers block by block.
template <class PerToken>
void eachToken(const std::byte* activations, std::size_t stride, std::size_t tokens, float* out, PerToken&& perToken) {
    for (std::size_t t = 0; t < tokens; ++t) out[t] = perToken(activations + t * stride);
}

// 32-value formats: w[i] = d * q[i] + m.
struct SmallBlock {
    float d, m;
    int q[32];
};

template <TensorType type>
void decodeSmallBlock(const std::byte* b, SmallBlock& s) {
    s.m = 0.0f;
    if constexpr (type == TensorType::q8_0) {
        s.d = half(b);
        for (int j = 0; j < 32; ++j) s.q[j] = static_cast<std::int8_t>(u8(b + 2, j));
    } else if constexpr (type == TensorType::q4_0 || type == TensorType::q4_1) {
        const bool withMin = type == TensorType::q4_1;
        s.d = half(b);
        if (withMin) s.m = half(b + 2);
        const std::byte* qs = b + (withMin ? 4 : 2);
        const int offset = withMin ? 0 : 8;
        for (int j = 0; j < 16; ++j) {
            s.q[j] = (u8(qs, j) & 0x0f) - offset;
            s.q[j + 16] = (u8(qs, j) >> 4) - offset;
        }
    } else {   // q5_0, q5_1: the fifth bit of value j is bit j of a little-endian word
        const bool withMin = type == TensorType::q5_1;
        s.d = half(b);
        if (withMin) s.m = half(b + 2);
        const std::byte* qhBytes = b + (withMin ? 4 : 2);
        std::uint32_t qh = 0;
        for (int i = 0; i < 4; ++i) qh |= static_cast<std::uint32_t>(u8(qhBytes, i)) << (8 * i);
        const std::byte* qs = qhBytes + 4;
        const int offset = withMin ? 0 : 16;
        for (int j = 0; j < 16; ++j) {
            s.q[j] = ((u8(qs, j) & 0x0f) | static_cast<int>(((qh >> j) & 1u) << 4)) - offset;
            s.q[j + 16] = ((u8(qs, j) >> 4) | static_cast<int>(((qh >> (j + 16)) & 1u) << 4)) - offset;
        }
    }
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

// 256-value formats: eight or sixteen groups, w[i] = d * scale[g] * q[i] - dmin * min[g].
struct SuperBlock {
    float d, dmin;
    int groupSize;          // 32 (scales with minimums) or 16
    int scale[16], minimum[16];
    int q[256];
};

void scaleAndMin(int j, const std::byte* q, int& scale, int& minimum) {
    if (j < 4) {
        scale = u8(q, j) & 63;
        minimum = u8(q, j + 4) & 63;
    } else {
        scale = (u8(q, j + 4) & 0x0f) | ((u8(q, j - 4) >> 6) << 4);
        minimum = (u8(q, j + 4) >> 4) | ((u8(q, j) >> 6) << 4);
    }
}

template <TensorType type>
void decodeSuperBlock(const std::byte* b, SuperBlock& s) {
    if constexpr (type == TensorType::q6_K) {
        const std::byte* ql = b;
        const std::byte* qh = b + 128;
        s.d = half(b + 208);
        s.dmin = 0.0f;
        s.groupSize = 16;
        for (int g = 0; g < 16; ++g) {
            s.scale[g] = static_cast<std::int8_t>(u8(b + 192, static_cast<std::size_t>(g)));
            s.minimum[g] = 0;
        }
        for (int h = 0; h < 2; ++h) {
            for (int l = 0; l < 32; ++l) {
                const std::size_t lo = static_cast<std::size_t>(64 * h + l), hi = static_cast<std::size_t>(32 * h + l);
                int* q = s.q + 128 * h;
                q[l] = ((u8(ql, lo) & 0x0f) | ((u8(qh, hi) & 3) << 4)) - 32;
                q[l + 32] = ((u8(ql, lo + 32) & 0x0f) | (((u8(qh, hi) >> 2) & 3) << 4)) - 32;
                q[l + 64] = ((u8(ql, lo) >> 4) | (((u8(qh, hi) >> 4) & 3) << 4)) - 32;
                q[l + 96] = ((u8(ql, lo + 32) >> 4) | (((u8(qh, hi) >> 6) & 3) << 4)) - 32;
            }
        }
    } else {
        const bool fiveBits = type == TensorType::q5_K;
        s.d = half(b);
        s.dmin = half(b + 2);
        s.groupSize = 32;
        for (int j = 0; j < 8; ++j) scaleAndMin(j, b + 4, s.scale[j], s.minimum[j]);
        const std::byte* qh = b + 16;
        const std::byte* qs = fiveBits ? b + 48 : b + 16;
        for (int chunk = 0; chunk < 4; ++chunk) {   // 64 values: low nibbles, then high nibbles
            for (std::size_t l = 0; l < 32; ++l) {
                int low = u8(qs + 32 * chunk, l) & 0x0f, high = u8(qs + 32 * chunk, l) >> 4;
                if (fiveBits) {
                    low |= ((u8(qh, l) >> (2 * chunk)) & 1) << 4;
                    high |= ((u8(qh, l) >> (2 * chunk + 1)) & 1) << 4;
                }
                s.q[64 * chunk + static_cast<int>(l)] = low;
                s.q[64 * chunk + 32 + static_cast<int>(l)] = high;
            }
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

constexpr Kernels kReference{
    "portable",
    referenceMatVec,
    detail::dequantizeRow,
    scalarDots,
    scalarWeightedSum,
    {
        floatRowDot<TensorType::f32>,                             // 0
        floatRowDot<TensorType::f16>,                             // 1
        smallBlockRowDot<TensorType::q4_0, 18>,                   // 2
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
        case TensorType::q4_0: case TensorType::q4_1: case TensorType::q5_0: case TensorType::q5_1:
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

namespace detail {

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
