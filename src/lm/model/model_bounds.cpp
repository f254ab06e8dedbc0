#include "model/model_bounds.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "lm/error.h"

namespace velmora::lm {

namespace {

// The largest published model of each family, size by size (heads and head sizes of any layer).
struct Largest {
    ModelFamily family;
    std::uint64_t embedding, layers, heads, headDim, feedForward, vocabulary, perLayerEmbedding;
};

constexpr Largest kLargest[] = {
    // family              width  layers heads head  feed-forward vocabulary per-layer
    {ModelFamily::llama,   16384, 137,   128,  128,  53248,       131072,    0},
    {ModelFamily::qwen2,   8192,  80,    64,   128,  29568,       152064,    0},
    {ModelFamily::qwen3,   5120,  64,    64,   128,  25600,       151936,    0},
    {ModelFamily::gemma,   3072,  28,    16,   256,  24576,       256000,    0},
    {ModelFamily::gemma2,  4608,  46,    32,   256,  36864,       256000,    0},
    {ModelFamily::gemma3,  5376,  62,    32,   256,  21504,       262208,    0},
    {ModelFamily::gemma3n, 2048,  35,    8,    256,  16384,       262400,    256},
    // Gemma 3's largest sizes with Gemma 4's wide global heads and doubled feed-forward of shared layers.
    {ModelFamily::gemma4,  5376,  62,    32,   512,  43008,       262144,    256},
    {ModelFamily::phi3,    5120,  40,    40,   128,  17920,       100352,    0},
    {ModelFamily::lfm2,    2048,  30,    32,   64,   12288,       65536,     0},
};

// Four times the largest published size, rounded up to a power of two.
std::uint64_t bound(std::uint64_t largest) { return std::bit_ceil(4 * std::max<std::uint64_t>(largest, 1)); }

void check(const ModelConfig& c, const char* what, std::size_t value, std::uint64_t largest) {
    const std::uint64_t most = largest == 0 ? 0 : bound(largest);
    if (value <= most) return;
    throw LmError(ErrorFamily::engine, ErrorKind::malformed,
                  "The model file is malformed: its " + std::string(what) + " of " + std::to_string(value) +
                      " is beyond any \"" + c.architecture + "\" model (at most " + std::to_string(most) + ").");
}

}  // namespace

void checkFamilyBounds(const ModelConfig& c) {
    for (const Largest& largest : kLargest) {
        if (largest.family != c.family) continue;
        check(c, "embedding length", c.embedding, largest.embedding);
        check(c, "layer count", c.layers, largest.layers);
        check(c, "attention head count", c.heads, largest.heads);
        check(c, "key length", c.headDim, largest.headDim);
        check(c, "value length", c.valueDim, largest.headDim);
        check(c, "feed-forward length", c.feedForward, largest.feedForward);
        check(c, "vocabulary", c.vocabulary, largest.vocabulary);
        check(c, "per-layer input length", c.perLayerEmbedding, largest.perLayerEmbedding);
        return;
    }
}

}  // namespace velmora::lm
