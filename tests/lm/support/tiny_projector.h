#pragma once
#include <cstdint>
#include <string>

#include "support/gguf_writer.h"

namespace velmora::lm::test {

// A Gemma 4 vision projector with small random weights, in the layout the reference converter writes:
// f16 patch embedding and matrices, f32 norms, positions, clamp bounds and scales.
struct TinyProjectorSpec {
    std::size_t embedding = 32, heads = 2, feedForward = 48, layers = 2;
    std::size_t patchSize = 4, poolKernel = 3, positionSlots = 16, textEmbedding = 24;
    bool clamps = true;          // clamp bounds on some linears, tight enough to bite
    bool standardise = true;     // v.std_bias and v.std_scale
    std::string projectorType = "gemma4v";
    std::string omitTensor{};    // a tensor left out, for broken files
    std::uint64_t seed = 7;
};

GgufWriter buildTinyProjector(const TinyProjectorSpec& spec);

}  // namespace velmora::lm::test
