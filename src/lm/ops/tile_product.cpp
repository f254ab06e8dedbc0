#include "lm/tile_product.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ops/block_decoders.h"
#include "ops/kernel_support.h"

namespace velmora::lm {

namespace {

using namespace detail;

std::size_t padded(std::size_t n, std::size_t tile) { return (n + tile - 1) / tile * tile; }

// One decoded row: values, a scale per four values and an offset per sixteen.
struct RowWriter {
    std::int8_t* values;
    float* scales;
    float* offsets;
    // Values [first, first + count) share `scale` and, per 16, `offset`.
    void put(std::size_t first, const int* q, std::size_t count, float scale, float offset) const {
        for (std::size_t i = 0; i < count; ++i) values[first + i] = static_cast<std::int8_t>(q[i]);
        for (std::size_t i = first / 4; i < (first + count) / 4; ++i) scales[i] = scale;
        for (std::size_t i = first / 16; i < (first + count) / 16; ++i) offsets[i] = offset;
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
void putBlockScale(const std::byte* block, std::size_t b, const RowWriter& out) {
    std::uint16_t bits;
    std::memcpy(&bits, block, 2);
    std::fill_n(out.scales + 8 * b, 8, halfToFloat(bits));
    std::fill_n(out.offsets + 2 * b, 2, 0.0f);
}

void decodeEightRow(const std::byte* row, std::size_t columns, const RowWriter& out) {
    for (std::size_t b = 0; b < columns / 32; ++b) {
        putBlockScale(row + b * 34, b, out);
        std::memcpy(out.values + 32 * b, row + b * 34 + 2, 32);
    }
}

void decodeFourRow(const std::byte* row, std::size_t columns, const RowWriter& out) {
    for (std::size_t b = 0; b < columns / 32; ++b) {
        putBlockScale(row + b * 18, b, out);
        std::uint8_t packed[16];
        std::memcpy(packed, row + b * 18 + 2, 16);
        std::int8_t* v = out.values + 32 * b;
        for (int j = 0; j < 16; ++j) {
            v[j] = static_cast<std::int8_t>((packed[j] & 0x0f) - 8);
            v[j + 16] = static_cast<std::int8_t>((packed[j] >> 4) - 8);
        }
    }
}

template <TensorType type, std::size_t blockBytes>
void decodeSuperRow(const std::byte* row, std::size_t columns, const RowWriter& out) {
    SuperBlock s;
    for (std::size_t b = 0; b < columns / 256; ++b) {
        decodeSuperBlock<type>(row + b * blockBytes, s);
        const auto size = static_cast<std::size_t>(s.groupSize);
        for (std::size_t g = 0; g < 256 / size; ++g) {
            out.put(256 * b + g * size, s.q + g * size, size, s.d * static_cast<float>(s.scale[g]),
                    -s.dmin * static_cast<float>(s.minimum[g]));
        }
    }
}

}  // namespace

bool decodesToBytes(TensorType type) {
    switch (type) {
        case TensorType::q4_0: case TensorType::q4_1: case TensorType::q5_0: case TensorType::q5_1:
        case TensorType::q8_0: case TensorType::q4_K: case TensorType::q5_K: case TensorType::q6_K:
            return true;
        default:
            return false;
    }
}

void decodeRows(TensorType type, const std::byte* firstRow, std::size_t rowBytes, std::size_t count, std::size_t columns,
                DecodedRowsBuffer& out) {
    const std::size_t rows = padded(count, kTileRows);
    // Every value of the real rows is written below; only the padding rows are cleared.
    out.values.resize(rows * columns);
    out.scales.resize(rows * columns / 4);
    out.offsets.resize(rows * columns / 16);
    out.unsignedOffsets.resize(rows * columns / 16);
    std::fill(out.values.begin() + static_cast<std::ptrdiff_t>(count * columns), out.values.end(), std::int8_t{0});
    std::fill(out.scales.begin() + static_cast<std::ptrdiff_t>(count * columns / 4), out.scales.end(), 0.0f);
    std::fill(out.offsets.begin() + static_cast<std::ptrdiff_t>(count * columns / 16), out.offsets.end(), 0.0f);
    for (std::size_t r = 0; r < count; ++r) {
        const std::byte* row = firstRow + r * rowBytes;
        const RowWriter writer{out.values.data() + r * columns, out.scales.data() + r * columns / 4,
                               out.offsets.data() + r * columns / 16};
        switch (type) {
            case TensorType::q4_0: decodeFourRow(row, columns, writer); break;
            case TensorType::q4_1: decodeSmallRow<TensorType::q4_1, 20>(row, columns, writer); break;
            case TensorType::q5_0: decodeSmallRow<TensorType::q5_0, 22>(row, columns, writer); break;
            case TensorType::q5_1: decodeSmallRow<TensorType::q5_1, 24>(row, columns, writer); break;
            case TensorType::q8_0: decodeEightRow(row, columns, writer); break;
            case TensorType::q4_K: decodeSuperRow<TensorType::q4_K, 144>(row, columns, writer); break;
            case TensorType::q5_K: decodeSuperRow<TensorType::q5_K, 176>(row, columns, writer); break;
            case TensorType::q6_K: decodeSuperRow<TensorType::q6_K, 210>(row, columns, writer); break;
            default: break;
        }
    }
    for (std::size_t g = 0; g < rows * columns / 16; ++g) out.unsignedOffsets[g] = out.offsets[g] - 128.0f * out.scales[4 * g];
    out.view = {count, columns, out.values.data(), out.scales.data(), out.offsets.data(), out.unsignedOffsets.data()};
}

void reserveTokens(QuantisedTokensBuffer& buffer, std::size_t tokens, std::size_t columns) {
    const std::size_t rows = padded(tokens, kTileTokens);
    // Padding tokens stay zero; the real ones are overwritten.
    buffer.values.assign(rows * columns, 0);
    buffer.scales.assign(rows * columns / 4, 0.0f);
    buffer.sums.assign(rows * columns / 16, 0.0f);
    buffer.view = {tokens, columns, buffer.values.data(), buffer.scales.data(), buffer.sums.data()};
}

// Symmetric rounding to the nearest of 255 levels spanning each block's largest magnitude. The tiles
// take a scale per four values whatever the block, so small blocks cost nothing there and follow the
// activations' spread closely.
void quantizeToken(const float* x, std::size_t t, QuantisedTokensBuffer& buffer) {
    const std::size_t n = buffer.view.columns;
    std::int8_t* q = buffer.values.data() + t * n;
    float* scales = buffer.scales.data() + t * n / 4;
    float* sums = buffer.sums.data() + t * n / 16;
    for (std::size_t b = 0; b < n / kActivationBlock; ++b) {
        const std::size_t first = b * kActivationBlock, end = first + kActivationBlock;
        float largest = 0.0f;
        for (std::size_t i = first; i < end; ++i) largest = std::max(largest, std::fabs(x[i]));
        const float d = largest / 127.0f;
        const float inverse = d > 0.0f ? 1.0f / d : 0.0f;
        for (std::size_t i = first; i < end; ++i) q[i] = static_cast<std::int8_t>(std::lrintf(x[i] * inverse));
        for (std::size_t l = first / 4; l < end / 4; ++l) scales[l] = d;
    }
    for (std::size_t g = 0; g < n / 16; ++g) {
        float sum = 0.0f;
        for (std::size_t l = 4 * g; l < 4 * g + 4; ++l) {
            sum += scales[l] * static_cast<float>(q[4 * l] + q[4 * l + 1] + q[4 * l + 2] + q[4 * l + 3]);
        }
        sums[g] = sum;
    }
}

namespace detail {

// The plain loops every variant is tested against: per four values an exact integer sum, scaled by
// both sides' scales.
void portableTileProduct(const DecodedRows& w, const QuantisedTokens& x, float* out, std::size_t outStride) {
    const std::size_t n = w.columns;
    for (std::size_t t = 0; t < x.tokens; ++t) {
        const std::int8_t* q = x.values + t * n;
        for (std::size_t r = 0; r < w.rows; ++r) {
            const std::int8_t* v = w.values + r * n;
            float sum = 0.0f;
            for (std::size_t l = 0; l < n / 4; ++l) {
                int lane = 0;
                for (std::size_t i = 4 * l; i < 4 * l + 4; ++i) lane += v[i] * q[i];
                sum += w.scales[r * n / 4 + l] * x.scales[t * n / 4 + l] * static_cast<float>(lane);
            }
            for (std::size_t g = 0; g < n / 16; ++g) sum += w.offsets[r * n / 16 + g] * x.sums[t * n / 16 + g];
            out[t * outStride + r] = sum;
        }
    }
}

}  // namespace detail

}  // namespace velmora::lm
