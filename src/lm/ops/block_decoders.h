#pragma once
// Portable decoders of the integer block formats to plain integers, shared by the portable kernels
// (only files compiled without instruction-set flags include this: its inline functions must not mix
// with the variants').
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lm/tensor_type.h"

namespace velmora::lm::detail {

inline std::uint8_t u8(const std::byte* p, std::size_t i) { return std::to_integer<std::uint8_t>(p[i]); }
inline float half(const std::byte* p) {
    std::uint16_t bits;
    std::memcpy(&bits, p, 2);
    return halfToFloat(bits);
}


// 32-value formats: w[i] = d * q[i] + m.
struct SmallBlock {
    float d, m;
    int q[32];
};

template <TensorType type>
inline void decodeSmallBlock(const std::byte* b, SmallBlock& s) {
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

// 256-value formats: eight or sixteen groups, w[i] = d * scale[g] * q[i] - dmin * min[g].
struct SuperBlock {
    float d, dmin;
    int groupSize;          // 32 (scales with minimums) or 16
    int scale[16], minimum[16];
    int q[256];
};

inline void scaleAndMin(int j, const std::byte* q, int& scale, int& minimum) {
    if (j < 4) {
        scale = u8(q, j) & 63;
        minimum = u8(q, j + 4) & 63;
    } else {
        scale = (u8(q, j + 4) & 0x0f) | ((u8(q, j - 4) >> 6) << 4);
        minimum = (u8(q, j + 4) >> 4) | ((u8(q, j) >> 6) << 4);
    }
}

template <TensorType type>
inline void decodeSuperBlock(const std::byte* b, SuperBlock& s) {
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

}  // namespace velmora::lm::detail
