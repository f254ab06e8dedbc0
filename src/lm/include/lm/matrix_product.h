#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lm/kernels.h"
#include "lm/thread_pool.h"
#include "lm/tile_product.h"

namespace velmora::lm {

// One weight matrix applied to every token of a batch: out + t * outStride receives its rows' products
// with token t.
struct MatrixProductJob {
    const WeightMatrix* weights;
    float* out;
    std::size_t outStride;
    // Above 0: each task caps the values it made, tanh(v / softCap) * softCap, as Kernels::softCap over
    // the whole row would (the final logits of some families), sparing the pool a pass of its own.
    float softCap = 0.0f;
};

// Buffers reused by every product of a forward pass: the activations in the weights' formats, and
// the list of tasks handed to the threads.
struct MatrixProductScratch {
    // Batches of at least kTileMinTokens over integer weights multiply 16-bit activations in tiles
    // (8-bit ones where the kernels have byte tiles; tile_product.h), over float weights packed tokens
    // by panels of rows (panel_product.h); false keeps them on the row dots decode uses, so they match a
    // token's products.
    bool quantisedPrefill = true;
    std::vector<std::byte> activations[5];   // by ActivationFormat; f32 is read in place
    QuantisedTokensBuffer tokens;
    std::vector<float> packedTokens;
    enum class Path { rowDots, tiles, panels };
    struct Task {
        std::size_t job, firstRow, endRow;
        Path path;
        std::size_t firstToken = 0, endToken = 0;   // panels: the tokens the task covers
    };
    std::vector<Task> tasks;
    // A decoded token's gated feed-forward leaves here its activated values already quantised for the
    // down projection (see multiplyGated); `preparedFormat` says for which format, if any.
    std::vector<std::byte> prepared;
    std::optional<ActivationFormat> preparedFormat;
};

// Below this many tokens a batch runs on the row dots: decoding the weights would cost more than it saves.
constexpr std::size_t kTileMinTokens = 16;

// Multiplies `tokens` activation rows (x + t * xStride, each weights->columns long) by every job's
// weights, splitting the rows of all jobs over the pool. Jobs sharing the input share its quantisation.
// With `prepared` set, one token's input is read in that format from scratch.prepared instead of being
// quantised again.
void multiplyMatrices(ThreadPool& pool, const Kernels& kernels, std::span<const MatrixProductJob> jobs,
                      const float* x, std::size_t xStride, std::size_t tokens, MatrixProductScratch& scratch,
                      bool prepared = false);

// Multiply-adds of every product run so far in this process, for the benchmarks' rates: those of
// integer weights by quantised activations, and all of them.
struct MultiplyAdds {
    std::uint64_t integer = 0, all = 0;
};
MultiplyAdds multiplyAddsSoFar();

// One token's gated feed-forward input: gate and up (same type and shape) in one pass over the pool, each
// task taking the same rows of both, applying act(gate) * up to them (GELU's tanh form or SiLU) into `gate`
// and quantising its share for `down`'s weights into scratch.prepared. With `up` null, upOut already holds
// the up values (a per-layer token input) and is only read. Returns false, having done nothing, where that
// does not apply (then multiply gate and up as usual).
bool multiplyGated(ThreadPool& pool, const Kernels& kernels, const WeightMatrix& gate, const WeightMatrix* up,
                   const float* x, bool gelu, float* gateOut, float* upOut, TensorType down, MatrixProductScratch& scratch);

}  // namespace velmora::lm
