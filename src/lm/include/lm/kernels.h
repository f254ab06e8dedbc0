#pragma once
#include <cstddef>
#include <cstdint>

#include "lm/attention_block.h"
#include "lm/panel_product.h"
#include "lm/tensor_type.h"
#include "lm/tile_product.h"

namespace velmora::lm {

// A weight matrix in place in the model file: `rows` rows of `columns` values, each row `rowBytes` long.
struct WeightMatrix {
    TensorType type = TensorType::f32;
    const std::byte* data = nullptr;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::size_t rowBytes = 0;
};

// How the activations a weight type is multiplied with are stored. Integer formats multiply quantised
// activations with the weights' integers and scale once per block. Q8_0 weights are as precise as 8-bit
// activations, so they meet 16-bit ones, which keep their products as close to float as the others'.
// Q4_0, the weights most models read per token, gets its blocks in groups laid out for wide vectors.
enum class ActivationFormat { f32, q8Blocks, q16Blocks, q8SuperBlocks, q8Groups };

// 32 activations: x[i] ~= d * q[i]; `sum` is d * sum(q), for formats with a per-block minimum.
struct ActivationBlock {
    float d;
    float sum;
    std::int8_t q[32];
};
// 32 activations at 16 bits, for Q8_0 weights: x[i] ~= d * q[i].
struct WideActivationBlock {
    float d;
    std::int16_t q[32];
};
// 256 activations: x[i] ~= d * q[i]; sums[g] = sum of q over values 16g to 16g + 15.
struct ActivationSuperBlock {
    float d;
    std::int8_t q[256];
    std::int16_t sums[16];
};

// 128 activations as four blocks of 32 (x[i] ~= d * q[i] in each), laid out so one 512-bit pass meets
// four Q4_0 blocks: low[16k + i] is value i of block k, high[16k + i] value 16 + i. A Q4_0 weight is
// its 4-bit value less 8, so offsets[4k] holds -8 * sum(q) of block k, which completes the integer dot
// product of the unsigned values; d[4k] to d[4k + 3] hold block k's scale. The other offsets are zero.
// A row's last group is padded with zero blocks.
struct ActivationGroup {
    std::int8_t low[64];
    std::int8_t high[64];
    std::int32_t offsets[16];
    float d[16];
};

// The groups of `blocks` quantised blocks (columns / 32), as the q8Groups format.
void groupBlocks(const ActivationBlock* blocks, std::size_t count, ActivationGroup* out);

ActivationFormat activationFormat(TensorType weights);
// Bytes of one row of `columns` activations in the format `weights` reads.
std::size_t activationRowBytes(TensorType weights, std::size_t columns);
// Writes x (columns values) in the format `weights` reads; f32 copies.
void quantizeActivations(TensorType weights, const float* x, std::size_t columns, std::byte* out);

// Dot products of one weight row (`columns` values) with `tokens` (1 to kRowDotTokens) activation rows
// stored `activationStride` bytes apart; out[t] gets the product with row t.
constexpr std::size_t kRowDotTokens = 8;
using RowDot = void (*)(const std::byte* row, const std::byte* activations, std::size_t activationStride,
                        std::size_t tokens, std::size_t columns, float* out);
constexpr std::size_t kTensorTypeSlots = 31;   // type numbers 0 to 30

// One token against `count` rows stored `rowBytes` apart: out[r] gets the dot product of row r with the
// activations (one row in the format the type reads). Reads each block of activations once for several rows.
using RowsDot = void (*)(const std::byte* rows, std::size_t rowBytes, std::size_t count, const std::byte* activations,
                         std::size_t columns, float* out);

// The named numeric operations the model code calls. Tables exist for the portable code and for each
// instruction set the CPU offers; the best is chosen at start-up and can be swapped.
struct Kernels {
    const char* name;
    // y[r] = dot(row r of w, x) for every row, on the calling thread; x has w.columns values.
    void (*matVec)(const WeightMatrix& w, const float* x, float* y);
    // Row r of w as floats (w.columns values).
    void (*row)(const WeightMatrix& w, std::size_t r, float* out);
    // out[s] = dot(x, rows + s * rowStride) for `count` rows of n values (attention scores).
    void (*dots)(const float* x, const float* rows, std::size_t rowStride, std::size_t count, std::size_t n, float* out);
    // out = sum of weights[s] * (rows + s * rowStride) over `count` rows of n values (attention output).
    void (*weightedSum)(const float* weights, const float* rows, std::size_t rowStride, std::size_t count,
                        std::size_t n, float* out);
    // dots and weightedSum over rows of half-precision bits (the key/value cache), widened as they are read.
    void (*halfDots)(const float* x, const std::uint16_t* rows, std::size_t rowStride, std::size_t count, std::size_t n,
                     float* out);
    void (*halfWeightedSum)(const float* weights, const std::uint16_t* rows, std::size_t rowStride, std::size_t count,
                            std::size_t n, float* out);
    // out[i] = x[i] as half-precision bits, rounded to nearest even (floatToHalf), over n values.
    void (*toHalves)(const float* x, std::size_t n, std::uint16_t* out);
    // Prompt chunks over integer weights: decoded rows times 16-bit tokens (see tile_product.h).
    TileProduct tileProduct;
    // One token for the tiles: q = x / d rounded (d = max|x| / kActivationLevels, returned), and the sum
    // of each 16 values of x (n a multiple of 32).
    float (*quantizeToken)(const float* x, std::size_t n, std::int16_t* q, float* sums);
    // The kGroupRows rows of `columns` values at `rows` (one after another) in a group's layout (see tile_product.h).
    void (*interleaveRows)(const std::int8_t* rows, std::size_t columns, std::int16_t* out);
    // x[i] = e^(x[i] - shift) over n values; returns their sum (a softmax block's weights).
    float (*expSum)(float* x, std::size_t n, float shift);
    // gate[i] = act(gate[i]) * up[i] over n values, act GELU (tanh form) or SiLU: the gated feed-forward.
    void (*gatedActivation)(float* gate, const float* up, std::size_t n, bool gelu);
    // x[i] = tanh(x[i] / cap) * cap over n values: the final logits of Gemma 2 to 4.
    void (*softCap)(float* x, std::size_t n, float cap);
    // Prompt attention: one block of keys against a tile of queries (see attention_block.h).
    void (*attendBlock)(const AttentionBlock& block);
    void (*attendHalfBlock)(const HalfAttentionBlock& block);
    // quantizeActivations for the 8-bit block format (columns a multiple of 32), the same bytes from
    // every table: a decoded token quantises its input before every product.
    void (*quantizeBlocks)(const float* x, std::size_t columns, ActivationBlock* out);
    // Many tokens over float weights: packed tokens times a panel of rows (see panel_product.h).
    PanelProduct panelProduct;
    RowDot rowDot[kTensorTypeSlots];   // by type number; null for numbers that are not runnable
    // By type number; null where a table has none: a decoded token then runs rowDot row by row.
    RowsDot rowsDot[kTensorTypeSlots];
    // Prompt chunks' byte tiles, twice the 16-bit tiles' products per instruction where the CPU
    // multiplies bytes at full width (see tile_product.h); null: the 16-bit tiles run.
    TileProduct byteTileProduct;
    // One token for the byte tiles: bytes of x / d rounded, plus 128, with d = max|x| / kByteLevels per
    // 32 values (written to scales), and the sum of each 16 values of x (n a multiple of 32).
    void (*quantizeTokenBytes)(const float* x, std::size_t n, std::uint8_t* q, float* scales, float* sums);
    // interleaveRows for the byte tiles: four columns of each row per 32-bit lane (see tile_product.h).
    void (*interleaveQuads)(const std::int8_t* rows, std::size_t columns, std::int8_t* out);
};

const Kernels& referenceKernels();   // plain scalar loops, for every CPU
const Kernels* avx2Kernels();        // null when the CPU lacks AVX2, FMA or F16C
const Kernels* avx512Kernels();      // null when the CPU lacks AVX-512 (F, BW, VL) or VNNI
const Kernels& kernels();            // the table in use: the best the CPU runs
void setKernels(const Kernels& table);

}  // namespace velmora::lm
