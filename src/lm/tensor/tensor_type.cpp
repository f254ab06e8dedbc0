#include "lm/tensor_type.h"

#include <bit>
#include <cstring>
#include <vector>

#include "tensor/widen_half.h"

namespace velmora::lm {

std::optional<TensorTypeTraits> tensorTypeTraits(std::uint32_t type) {
    switch (static_cast<TensorType>(type)) {
        case TensorType::f32: return TensorTypeTraits{"F32", 1, 4};
        case TensorType::f16: return TensorTypeTraits{"F16", 1, 2};
        case TensorType::bf16: return TensorTypeTraits{"BF16", 1, 2};
        case TensorType::q4_0: return TensorTypeTraits{"Q4_0", 32, 18};
        case TensorType::q4_1: return TensorTypeTraits{"Q4_1", 32, 20};
        case TensorType::q5_0: return TensorTypeTraits{"Q5_0", 32, 22};
        case TensorType::q5_1: return TensorTypeTraits{"Q5_1", 32, 24};
        case TensorType::q8_0: return TensorTypeTraits{"Q8_0", 32, 34};
        case TensorType::q4_K: return TensorTypeTraits{"Q4_K", 256, 144};
        case TensorType::q5_K: return TensorTypeTraits{"Q5_K", 256, 176};
        case TensorType::q6_K: return TensorTypeTraits{"Q6_K", 256, 210};
    }
    return std::nullopt;
}

bool isKnownTensorTypeNumber(std::uint32_t type) {
    // 4 and 5 were removed from the format; 31 to 33 are retired layouts.
    return type <= 39 && type != 4 && type != 5 && !(type >= 31 && type <= 33);
}

std::string tensorTypeName(std::uint32_t type) {
    if (auto traits = tensorTypeTraits(type)) return traits->name;
    return "type " + std::to_string(type);
}

float halfToFloat(std::uint16_t bits) { return widenHalf(bits); }

std::uint16_t floatToHalf(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xffu;
    std::uint32_t mantissa = bits & 0x7fffffu;
    if (exponent == 0xff) return sign | 0x7c00u | (mantissa != 0 ? 0x200u : 0u);
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 0x1f) return sign | 0x7c00u;
    if (e <= 0) {
        if (e < -10) return sign;
        mantissa |= 0x800000u;
        const int shift = 14 - e;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1);
        const std::uint32_t midpoint = 1u << (shift - 1);
        if (rest > midpoint || (rest == midpoint && (half & 1u))) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = static_cast<std::uint32_t>(e) << 10 | mantissa >> 13;
    const std::uint32_t rest = mantissa & 0x1fffu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent, as it should
    return static_cast<std::uint16_t>(sign | half);
}

float bfloat16ToFloat(std::uint16_t bits) { return std::bit_cast<float>(static_cast<std::uint32_t>(bits) << 16); }

namespace {

std::uint16_t loadU16(const std::byte* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
// Every half-precision value decoded once; weights are decoded far too often for bit twiddling.
const std::vector<float>& halfTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (std::uint32_t i = 0; i < t.size(); ++i) t[i] = halfToFloat(static_cast<std::uint16_t>(i));
        return t;
    }();
    return table;
}

float loadHalf(const std::byte* p) { return halfTable()[loadU16(p)]; }
std::uint8_t u8(const std::byte* p, std::size_t i) { return std::to_integer<std::uint8_t>(p[i]); }

// Block layouts of 32 values: a half-precision scale (and minimum), then packed quants where byte j
// holds value j in its low nibble and value j + 16 in its high nibble.
void q4_0(const std::byte* b, float* y) {
    const float d = loadHalf(b);
    const std::byte* qs = b + 2;
    for (int j = 0; j < 16; ++j) {
        y[j] = static_cast<float>((u8(qs, j) & 0x0f) - 8) * d;
        y[j + 16] = static_cast<float>((u8(qs, j) >> 4) - 8) * d;
    }
}

void q4_1(const std::byte* b, float* y) {
    const float d = loadHalf(b), m = loadHalf(b + 2);
    const std::byte* qs = b + 4;
    for (int j = 0; j < 16; ++j) {
        y[j] = static_cast<float>(u8(qs, j) & 0x0f) * d + m;
        y[j + 16] = static_cast<float>(u8(qs, j) >> 4) * d + m;
    }
}

// Q5: the fifth bit of value j is bit j of a 32-bit little-endian word.
void q5(const std::byte* b, float* y, bool withMinimum) {
    const float d = loadHalf(b);
    const float m = withMinimum ? loadHalf(b + 2) : 0.0f;
    const std::byte* qhBytes = b + (withMinimum ? 4 : 2);
    std::uint32_t qh = 0;
    for (int i = 0; i < 4; ++i) qh |= static_cast<std::uint32_t>(u8(qhBytes, i)) << (8 * i);
    const std::byte* qs = qhBytes + 4;
    const int offset = withMinimum ? 0 : 16;
    for (int j = 0; j < 16; ++j) {
        const int low = (u8(qs, j) & 0x0f) | static_cast<int>(((qh >> j) & 1u) << 4);
        const int high = (u8(qs, j) >> 4) | static_cast<int>(((qh >> (j + 16)) & 1u) << 4);
        y[j] = static_cast<float>(low - offset) * d + m;
        y[j + 16] = static_cast<float>(high - offset) * d + m;
    }
}

void q8_0(const std::byte* b, float* y) {
    const float d = loadHalf(b);
    for (int j = 0; j < 32; ++j) y[j] = static_cast<float>(static_cast<std::int8_t>(u8(b + 2, j))) * d;
}

// K-quants: 8 sub-blocks of 32 share 6-bit scales and minimums packed into 12 bytes.
void scaleAndMin(int j, const std::byte* q, int& scale, int& minimum) {
    if (j < 4) {
        scale = u8(q, j) & 63;
        minimum = u8(q, j + 4) & 63;
    } else {
        scale = (u8(q, j + 4) & 0x0f) | ((u8(q, j - 4) >> 6) << 4);
        minimum = (u8(q, j + 4) >> 4) | ((u8(q, j) >> 6) << 4);
    }
}

void q45_K(const std::byte* b, float* y, bool fiveBits) {
    const float d = loadHalf(b), dmin = loadHalf(b + 2);
    const std::byte* scales = b + 4;
    const std::byte* qh = b + 16;
    const std::byte* qs = fiveBits ? b + 48 : b + 16;
    for (int chunk = 0; chunk < 4; ++chunk) {  // 64 values: low nibbles, then high nibbles
        int sc1, m1, sc2, m2;
        scaleAndMin(2 * chunk, scales, sc1, m1);
        scaleAndMin(2 * chunk + 1, scales, sc2, m2);
        const float d1 = d * static_cast<float>(sc1), min1 = dmin * static_cast<float>(m1);
        const float d2 = d * static_cast<float>(sc2), min2 = dmin * static_cast<float>(m2);
        const std::byte* q = qs + 32 * chunk;
        for (int l = 0; l < 32; ++l) {
            int low = u8(q, l) & 0x0f, high = u8(q, l) >> 4;
            if (fiveBits) {
                low |= ((u8(qh, l) >> (2 * chunk)) & 1) << 4;
                high |= ((u8(qh, l) >> (2 * chunk + 1)) & 1) << 4;
            }
            y[64 * chunk + l] = d1 * static_cast<float>(low) - min1;
            y[64 * chunk + 32 + l] = d2 * static_cast<float>(high) - min2;
        }
    }
}

// Q6_K: 128 bytes of low nibbles, 64 bytes of 2-bit highs, 16 signed 8-bit scales, one half scale.
void q6_K(const std::byte* b, float* y) {
    const std::byte* ql = b;
    const std::byte* qh = b + 128;
    const std::byte* sc = b + 192;
    const float d = loadHalf(b + 208);
    auto scale = [&](int i) { return d * static_cast<float>(static_cast<std::int8_t>(u8(sc, i))); };
    for (int half = 0; half < 2; ++half) {
        const std::byte* l4 = ql + 64 * half;
        const std::byte* h2 = qh + 32 * half;
        float* out = y + 128 * half;
        const int s = 8 * half;
        for (int l = 0; l < 32; ++l) {
            const int is = l / 16;
            const int q1 = ((u8(l4, l) & 0x0f) | ((u8(h2, l) & 3) << 4)) - 32;
            const int q2 = ((u8(l4, l + 32) & 0x0f) | (((u8(h2, l) >> 2) & 3) << 4)) - 32;
            const int q3 = ((u8(l4, l) >> 4) | (((u8(h2, l) >> 4) & 3) << 4)) - 32;
            const int q4 = ((u8(l4, l + 32) >> 4) | (((u8(h2, l) >> 6) & 3) << 4)) - 32;
            out[l] = scale(s + is) * static_cast<float>(q1);
            out[l + 32] = scale(s + is + 2) * static_cast<float>(q2);
            out[l + 64] = scale(s + is + 4) * static_cast<float>(q3);
            out[l + 96] = scale(s + is + 6) * static_cast<float>(q4);
        }
    }
}

}  // namespace

void dequantize(TensorType type, const std::byte* data, float* out, std::size_t count) {
    switch (type) {
        case TensorType::f32: std::memcpy(out, data, count * 4); return;
        case TensorType::f16:
            for (std::size_t i = 0; i < count; ++i) out[i] = widenHalf(loadU16(data + 2 * i));
            return;
        case TensorType::bf16:
            for (std::size_t i = 0; i < count; ++i) out[i] = bfloat16ToFloat(loadU16(data + 2 * i));
            return;
        default: break;
    }
    const auto traits = *tensorTypeTraits(static_cast<std::uint32_t>(type));
    for (std::size_t block = 0; block < count / traits.blockValues; ++block) {
        const std::byte* b = data + block * traits.blockBytes;
        float* y = out + block * traits.blockValues;
        switch (type) {
            case TensorType::q4_0: q4_0(b, y); break;
            case TensorType::q4_1: q4_1(b, y); break;
            case TensorType::q5_0: q5(b, y, false); break;
            case TensorType::q5_1: q5(b, y, true); break;
            case TensorType::q8_0: q8_0(b, y); break;
            case TensorType::q4_K: q45_K(b, y, false); break;
            case TensorType::q5_K: q45_K(b, y, true); break;
            case TensorType::q6_K: q6_K(b, y); break;
            default: break;
        }
    }
}

}  // namespace velmora::lm
