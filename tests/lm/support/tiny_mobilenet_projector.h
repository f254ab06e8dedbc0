#pragma once
#include <cstdint>
#include <string>

#include "support/gguf_writer.h"

namespace velmora::lm::test {

// A Gemma 3n vision projector with small random weights, in the layout the reference converter writes:
// f32 stem, f16 convolutions and input projection, f32 norms and layer scales. Its tower has every block
// kind of the real one, a few channels wide: edge residuals (one downsampling, one with its residual),
// inverted residuals with and without their depthwise steps, attention with and without key/value
// down-convolutions, and the fusion adapter over the last two stages. Images of imageSize x imageSize
// end at imageSize / 16 pixels a side before the adapter, pooled to 16 when larger.
struct TinyMobileNetSpec {
    std::size_t imageSize = 512;
    std::size_t embedding = 32;       // the tower's output width
    std::size_t textEmbedding = 24;
    std::size_t patchSize = 0;        // 0: the one that gives the tower's token count
    std::size_t stemChannels = 8;
    std::string omitTensor;           // a tensor left out, for broken files
    std::uint64_t seed = 11;
};

// The tokens such a tower makes of an image.
std::size_t tinyMobileNetTokens(const TinyMobileNetSpec& spec);

GgufWriter buildTinyMobileNetProjector(const TinyMobileNetSpec& spec);

}  // namespace velmora::lm::test
