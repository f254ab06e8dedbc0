#include "lm/tile_product.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lm/kernels.h"
#include "ops/block_decoders.h"
#include "ops/kernel_support.h"

namespace velmora::lm {

namespace {

using namespace detail;

std::size_t padded(std::size_t n, std::size_t tile) { return (n + tile - 1) / tile * tile; }

// One row's values as they decode, with a scale per scaleBlock values and an offset per sixteen;
// its group is interleaved once all its rows are in.
struct RowWriter {
    std::int8_t* values;
    float* scales;
    float* offsets;
    std::size_t scaleBlock;
    // Values [first, first + count) share `scale` and `offset` (count a multiple of the scale block).
    void put(std::size_t first, const int* q, std::size_t count, float scale, float offset) const {
        for (std::size_t i = 0; i < count; ++i) values[first + i] = static_cast<std::int8_t>(q[i]);
        std::fill(scales + first / scaleBlock, scales + (first + count) / scaleBlock, scale);
        std::fill(offsets + first / 16, offsets + (first + count) / 16, offset);
    }
};

template <TensorType type, std::size_t blockBytes>
void decodeSmallRow(const std::byte* row, std::size_t columns, const RowWriter& out) {
    SmallBlock s;
    for (std::size_t b = 0; b < columns / 32; ++b) {
        decodeSmallBlock<type>(row + b * blockBytes, s);
        out.put(32 * b, s.q, 32, s.d, s.m);
    }
}

// Q8_0 and Q4_0, the most common prompt weights, straight to bytes: no per-value detour through ints.
// Both start a block with its half-precision scale, which its 32 values share without an offset.
float blockScale(const std::byte* block) {
    std::uint16_t bits;
    std::memcpy(&bits, block, 2);
    return halfToFloat(bits);
}

void decodeEightRow(const std::byte* row, std::size_t columns, const RowWriter& out) {
    for (std::size_t b = 0; b < columns / 32; ++b) {
        out.scales[b] = blockScale(row + b * 34);
        std::memcpy(out.values + 32 * b, row + b * 34 + 2, 32);
    }
}

void decodeFourRow(const std::byte* row, std::size_t columns, const RowWriter& out) {
    for (std::size_t b = 0; b < columns / 32; ++b) {
        out.scales[b] = blockScale(row + b * 18);
        std::uint8_t packed[16];
        std::memcpy(packed, row + b * 18 + 2, 16);
        std::int8_t* v = out.values + 32 * b;
        for (int j = 0; j < 16; ++j) {
            v[j] = static_cast<std::int8_t>((packed[j] & 0x0f) - 8);
            v[j + 16] = static_cast<std::int8_t>((packed[j] >> 4) - 8);
        }
    }
}

// Q4_K and Q5_K straight to bytes: eight groups of 32 with a 6-bit scale and minimum each; every 32
// bytes of low bits hold 64 values, low nibbles first. Q5_K adds a fifth bit per value from qh.
template <bool fiveBits>
void decodeKRow(const std::byte* row, std::size_t columns, const RowWriter& out) {
    constexpr std::size_t kBlockBytes = fiveBits ? 176 : 144;
    for (std::size_t b = 0; b < columns / 256; ++b) {
        const std::byte* block = row + b * kBlockBytes;
        const float d = half(block), dmin = half(block + 2);
        for (int j = 0; j < 8; ++j) {
            int scale = 0, minimum = 0;
            scaleAndMin(j, block + 4, scale, minimum);
            out.scales[8 * b + static_cast<std::size_t>(j)] = d * static_cast<float>(scale);
            std::fill_n(out.offsets + 16 * b + 2 * static_cast<std::size_t>(j), 2, -dmin * static_cast<float>(minimum));
        }
        std::uint8_t qs[128], qh[32] = {};
        std::memcpy(qs, block + (fiveBits ? 48 : 16), 128);
        if (fiveBits) std::memcpy(qh, block + 16, 32);
        std::int8_t* v = out.values + 256 * b;
        for (int chunk = 0; chunk < 4; ++chunk) {
            for (int l = 0; l < 32; ++l) {
                const std::uint8_t q = qs[32 * chunk + l];
                v[64 * chunk + l] = static_cast<std::int8_t>((q & 0x0f) | (((qh[l] >> (2 * chunk)) & 1) << 4));
                v[64 * chunk + 32 + l] = static_cast<std::int8_t>((q >> 4) | (((qh[l] >> (2 * chunk + 1)) & 1) << 4));
            }
        }
    }
}

// Q6_K straight to bytes: sixteen groups of 16 with a signed 8-bit scale each; low nibbles in ql,
// two high bits per value in qh, values centred on 32.
void decodeSixRow(const std::byte* row, std::size_t columns, const RowWriter& out) {
    for (std::size_t b = 0; b < columns / 256; ++b) {
        const std::byte* block = row + b * 210;
        const float d = half(block + 208);
        for (std::size_t g = 0; g < 16; ++g) out.scales[16 * b + g] = d * static_cast<float>(static_cast<std::int8_t>(u8(block + 192, g)));
        std::uint8_t ql[128], qh[64];
        std::memcpy(ql, block, 128);
        std::memcpy(qh, block + 128, 64);
        std::int8_t* v = out.values + 256 * b;
        for (int h = 0; h < 2; ++h) {
            for (int l = 0; l < 32; ++l) {
                const std::uint8_t low = ql[64 * h + l], lowNext = ql[64 * h + l + 32], high = qh[32 * h + l];
                std::int8_t* q = v + 128 * h;
                q[l] = static_cast<std::int8_t>(((low & 0x0f) | ((high & 3) << 4)) - 32);
                q[l + 32] = static_cast<std::int8_t>(((lowNext & 0x0f) | (((high >> 2) & 3) << 4)) - 32);
                q[l + 64] = static_cast<std::int8_t>(((low >> 4) | (((high >> 4) & 3) << 4)) - 32);
                q[l + 96] = static_cast<std::int8_t>(((lowNext >> 4) | (((high >> 6) & 3) << 4)) - 32);
            }
        }
    }
}

bool withOffsets(TensorType type) {
    return type == TensorType::q4_1 || type == TensorType::q5_1 || type == TensorType::q4_K || type == TensorType::q5_K;
}

// Group g's scales and offsets from its rows as decoded.
void interleaveScales(std::size_t g, DecodedRowsBuffer& out) {
    const std::size_t n = out.view.columns, blocks = n / out.view.scaleBlock;
    float* scales = out.scales.data() + g * blocks * kGroupRows;
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t lane = 0; lane < kGroupRows; ++lane) scales[b * kGroupRows + lane] = out.groupScales[lane * blocks + b];
    }
    if (!out.view.hasOffsets) return;
    float* offsets = out.offsets.data() + g * (n / 16) * kGroupRows;
    for (std::size_t s = 0; s < n / 16; ++s) {
        for (std::size_t lane = 0; lane < kGroupRows; ++lane) offsets[s * kGroupRows + lane] = out.groupOffsets[lane * (n / 16) + s];
    }
}

// Group g of the rows buffer from its rows as decoded.
void interleave(std::size_t g, DecodedRowsBuffer& out) {
    // The same layout whichever table runs; the active one is the fastest.
    kernels().interleaveRows(out.group.data(), out.view.columns, out.values.data() + g * out.view.columns * kGroupRows);
    interleaveScales(g, out);
}

// The same for the byte tiles, and each row's sums per scale block.
void interleaveGroupQuads(std::size_t g, DecodedRowsBuffer& out) {
    const std::size_t n = out.view.columns, block = out.view.scaleBlock, blocks = n / block;
    const auto transpose = kernels().interleaveQuads ? kernels().interleaveQuads : detail::portableInterleaveQuads;
    transpose(out.group.data(), n, out.quads.data() + g * n * kGroupRows);
    std::int32_t* corrections = out.corrections.data() + g * blocks * kGroupRows;
    for (std::size_t lane = 0; lane < kGroupRows; ++lane) {
        const std::int8_t* row = out.group.data() + lane * n;
        for (std::size_t b = 0; b < blocks; ++b) {
            // Sixteen values at a time: a loop of fixed length the compiler widens.
            std::int32_t sum = 0;
            for (std::size_t s = b * block; s < (b + 1) * block; s += 16) {
                std::int32_t part = 0;
                for (std::size_t i = 0; i < 16; ++i) part += row[s + i];
                sum += part;
            }
            corrections[b * kGroupRows + lane] = -128 * sum;
        }
    }
    interleaveScales(g, out);
}

}  // namespace

bool tilesRead(TensorType type) {
    switch (type) {
        case TensorType::q4_0: case TensorType::q4_1: case TensorType::q5_0: case TensorType::q5_1:
        case TensorType::q8_0: case TensorType::q4_K: case TensorType::q5_K: case TensorType::q6_K:
            return true;
        default:
            return false;
    }
}

void decodeRows(TensorType type, const std::byte* firstRow, std::size_t rowBytes, std::size_t count, std::size_t columns,
                DecodedRowsBuffer& out, bool bytes) {
    const std::size_t rows = padded(count, kTileRows);
    const std::size_t block = type == TensorType::q6_K ? 16 : 32;
    const bool offsets = withOffsets(type);
    out.values.resize(bytes ? 0 : rows * columns);
    out.quads.resize(bytes ? rows * columns : 0);
    out.corrections.resize(bytes ? rows * columns / block : 0);
    out.scales.resize(rows * columns / block);
    out.offsets.resize(offsets ? rows * columns / 16 : 0);
    out.group.resize(kGroupRows * columns);
    out.groupScales.resize(kGroupRows * columns / block);
    out.groupOffsets.resize(kGroupRows * columns / 16);
    out.view = {count, columns, block, offsets, bytes ? nullptr : out.values.data(), out.scales.data(), out.offsets.data(),
                bytes ? out.quads.data() : nullptr, bytes ? out.corrections.data() : nullptr};
    for (std::size_t g = 0; g < rows / kGroupRows; ++g) {
        const std::size_t real = std::min(kGroupRows, count - std::min(count, g * kGroupRows));
        // Rows past `count` pad the group with zeros.
        std::fill(out.group.begin() + static_cast<std::ptrdiff_t>(real * columns), out.group.end(), std::int8_t{0});
        std::fill(out.groupScales.begin() + static_cast<std::ptrdiff_t>(real * columns / block), out.groupScales.end(), 0.0f);
        std::fill(out.groupOffsets.begin() + static_cast<std::ptrdiff_t>(real * columns / 16), out.groupOffsets.end(), 0.0f);
        for (std::size_t lane = 0; lane < real; ++lane) {
            const std::byte* row = firstRow + (g * kGroupRows + lane) * rowBytes;
            const RowWriter writer{out.group.data() + lane * columns, out.groupScales.data() + lane * columns / block,
                                   out.groupOffsets.data() + lane * columns / 16, block};
            switch (type) {
                case TensorType::q4_0: decodeFourRow(row, columns, writer); break;
                case TensorType::q4_1: decodeSmallRow<TensorType::q4_1, 20>(row, columns, writer); break;
                case TensorType::q5_0: decodeSmallRow<TensorType::q5_0, 22>(row, columns, writer); break;
                case TensorType::q5_1: decodeSmallRow<TensorType::q5_1, 24>(row, columns, writer); break;
                case TensorType::q8_0: decodeEightRow(row, columns, writer); break;
                case TensorType::q4_K: decodeKRow<false>(row, columns, writer); break;
                case TensorType::q5_K: decodeKRow<true>(row, columns, writer); break;
                case TensorType::q6_K: decodeSixRow(row, columns, writer); break;
                default: break;
            }
        }
        if (bytes) interleaveGroupQuads(g, out);
        else interleave(g, out);
    }
}

void reserveTokens(QuantisedTokensBuffer& buffer, std::size_t tokens, std::size_t columns, bool bytes) {
    const std::size_t rows = padded(tokens, kTileTokens);
    // Padding tokens stay zero (bytes of 128 with a zero scale); the real ones are overwritten.
    buffer.values.assign(bytes ? 0 : rows * columns, 0);
    buffer.scales.assign(bytes ? 0 : rows, 0.0f);
    buffer.bytes.assign(bytes ? rows * columns : 0, 128);
    buffer.blockScales.assign(bytes ? rows * columns / 32 : 0, 0.0f);
    buffer.sums.assign(rows * columns / 16, 0.0f);
    buffer.view = {tokens, columns, bytes ? nullptr : buffer.values.data(), bytes ? nullptr : buffer.scales.data(),
                   buffer.sums.data(), bytes ? buffer.bytes.data() : nullptr, bytes ? buffer.blockScales.data() : nullptr};
}

void quantizeToken(const float* x, std::size_t t, QuantisedTokensBuffer& buffer) {
    const std::size_t n = buffer.view.columns;
    if (buffer.view.bytes != nullptr) {
        const auto quantize = kernels().quantizeTokenBytes ? kernels().quantizeTokenBytes : detail::portableQuantizeTokenBytes;
        quantize(x, n, buffer.bytes.data() + t * n, buffer.blockScales.data() + t * n / 32, buffer.sums.data() + t * n / 16);
        return;
    }
    buffer.scales[t] = kernels().quantizeToken(x, n, buffer.values.data() + t * n, buffer.sums.data() + t * n / 16);
}

namespace detail {

// Symmetric rounding to the nearest of 65535 levels spanning the token's largest magnitude: fine enough
// that one scale serves the whole token, which the tiles apply once at the end.
float portableQuantizeToken(const float* x, std::size_t n, std::int16_t* q, float* sums) {
    float largest = 0.0f;
    for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(x[i]));
    const float d = largest / kActivationLevels;
    const float inverse = d > 0.0f ? 1.0f / d : 0.0f;
    for (std::size_t i = 0; i < n; ++i) q[i] = static_cast<std::int16_t>(std::lrintf(x[i] * inverse));
    for (std::size_t g = 0; g < n / 16; ++g) {
        float sum = 0.0f;
        for (std::size_t i = 16 * g; i < 16 * g + 16; ++i) sum += x[i];
        sums[g] = sum;
    }
    return d;
}

// A pair of columns of all the rows at a time, so the writes run in order.
void portableInterleaveRows(const std::int8_t* rows, std::size_t columns, std::int16_t* out) {
    for (std::size_t p = 0; p < columns / 2; ++p) {
        for (std::size_t lane = 0; lane < kGroupRows; ++lane) {
            out[(p * kGroupRows + lane) * 2] = rows[lane * columns + 2 * p];
            out[(p * kGroupRows + lane) * 2 + 1] = rows[lane * columns + 2 * p + 1];
        }
    }
}

// The plain loops every variant is tested against: per scale block an exact integer sum, scaled by
// the row's scale; then the token's scale, and the offsets times the token's sums.
void portableTileProduct(const DecodedRows& w, const QuantisedTokens& x, float* out, std::size_t outStride) {
    const std::size_t n = w.columns, block = w.scaleBlock;
    for (std::size_t t = 0; t < x.tokens; ++t) {
        const std::int16_t* q = x.values + t * n;
        for (std::size_t r = 0; r < w.rows; ++r) {
            const std::size_t group = r / kGroupRows, lane = r % kGroupRows;
            const std::int16_t* v = w.values + group * n * kGroupRows + 2 * lane;
            const float* scales = w.scales + group * (n / block) * kGroupRows + lane;
            float sum = 0.0f;
            for (std::size_t b = 0; b < n / block; ++b) {
                std::int32_t products = 0;
                for (std::size_t i = b * block; i < (b + 1) * block; ++i) products += v[i / 2 * 2 * kGroupRows + i % 2] * q[i];
                sum += scales[b * kGroupRows] * static_cast<float>(products);
            }
            sum *= x.scales[t];
            if (w.hasOffsets) {
                const float* offsets = w.offsets + group * (n / 16) * kGroupRows + lane;
                for (std::size_t g = 0; g < n / 16; ++g) sum += offsets[g * kGroupRows] * x.sums[t * n / 16 + g];
            }
            out[t * outStride + r] = sum;
        }
    }
}

// Four columns (one 32-bit word) of each row at a time, a few of every row's words at once so the
// reads stay in order too.
void portableInterleaveQuads(const std::int8_t* rows, std::size_t columns, std::int8_t* out) {
    constexpr std::size_t kWords = 8;
    std::uint32_t words[kGroupRows][kWords];
    for (std::size_t q = 0; q < columns / 4; q += kWords) {
        for (std::size_t lane = 0; lane < kGroupRows; ++lane) std::memcpy(words[lane], rows + lane * columns + 4 * q, sizeof words[lane]);
        for (std::size_t k = 0; k < kWords; ++k) {
            for (std::size_t lane = 0; lane < kGroupRows; ++lane) std::memcpy(out + ((q + k) * kGroupRows + lane) * 4, &words[lane][k], 4);
        }
    }
}

// Per 32 values a scale for 127 levels each way, so one outlier costs precision only within its block
// (the reference runtime's 8-bit prompt activations are as fine).
void portableQuantizeTokenBytes(const float* x, std::size_t n, std::uint8_t* q, float* scales, float* sums) {
    for (std::size_t b = 0; b < n / 32; ++b) {
        float largest = 0.0f;
        for (std::size_t i = 32 * b; i < 32 * b + 32; ++i) largest = std::max(largest, std::fabs(x[i]));
        const float d = largest / kByteLevels;
        const float inverse = d > 0.0f ? 1.0f / d : 0.0f;
        scales[b] = d;
        for (std::size_t i = 32 * b; i < 32 * b + 32; ++i) q[i] = static_cast<std::uint8_t>(std::lrintf(x[i] * inverse) + 128);
    }
    for (std::size_t g = 0; g < n / 16; ++g) {
        float sum = 0.0f;
        for (std::size_t i = 16 * g; i < 16 * g + 16; ++i) sum += x[i];
        sums[g] = sum;
    }
}

// The plain loops the byte tiles are tested against: per scale block an exact integer sum of the
// weights times the token's bytes less its 128s, scaled by the row's and the token's scales; then the
// offsets times the token's sums.
void portableByteTileProduct(const DecodedRows& w, const QuantisedTokens& x, float* out, std::size_t outStride) {
    const std::size_t n = w.columns, block = w.scaleBlock;
    for (std::size_t t = 0; t < x.tokens; ++t) {
        const std::uint8_t* q = x.bytes + t * n;
        const float* tokenScales = x.blockScales + t * n / 32;
        for (std::size_t r = 0; r < w.rows; ++r) {
            const std::size_t group = r / kGroupRows, lane = r % kGroupRows;
            const std::int8_t* v = w.quads + group * n * kGroupRows + 4 * lane;
            const float* scales = w.scales + group * (n / block) * kGroupRows + lane;
            const std::int32_t* corrections = w.corrections + group * (n / block) * kGroupRows + lane;
            float sum = 0.0f;
            for (std::size_t b = 0; b < n / block; ++b) {
                std::int32_t products = corrections[b * kGroupRows];
                for (std::size_t i = b * block; i < (b + 1) * block; ++i) products += v[i / 4 * 4 * kGroupRows + i % 4] * q[i];
                sum += static_cast<float>(products) * (scales[b * kGroupRows] * tokenScales[b * block / 32]);
            }
            if (w.hasOffsets) {
                const float* offsets = w.offsets + group * (n / 16) * kGroupRows + lane;
                for (std::size_t g = 0; g < n / 16; ++g) sum += offsets[g * kGroupRows] * x.sums[t * n / 16 + g];
            }
            out[t * outStride + r] = sum;
        }
    }
}

}  // namespace detail

}  // namespace velmora::lm
