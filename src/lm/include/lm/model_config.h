#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lm/gguf_file.h"
#include "lm/ops.h"

namespace velmora::lm {

enum class ModelFamily { llama, qwen2, qwen3, gemma, gemma2, gemma3, phi3 };
enum class FeedForwardActivation { silu, geluTanh };

// Hyper-parameters of a transformer, read from the file's metadata under "<architecture>.".
struct ModelConfig {
    std::string architecture;
    ModelFamily family = ModelFamily::llama;
    std::size_t embedding = 0;
    std::size_t layers = 0;
    std::size_t heads = 0;
    std::size_t kvHeads = 0;
    std::size_t headDim = 0;        // of queries and keys
    std::size_t valueDim = 0;
    std::size_t feedForward = 0;
    std::size_t vocabulary = 0;     // rows of the token embeddings
    std::size_t trainedContext = 0; // 0 when the file does not say
    float normEpsilon = 1e-5f;

    RopeLayout ropeLayout = RopeLayout::halves;
    std::size_t ropeDims = 0;
    float ropeBase = 10000.0f;       // global layers
    float ropeFreqScale = 1.0f;
    float ropeMagnitude = 1.0f;
    float ropeBaseLocal = 10000.0f;  // sliding-window layers
    float ropeFreqScaleLocal = 1.0f;
    bool useLongRopeFactors = false; // phi3: the run's context exceeds the original one

    float attentionScale = 1.0f;     // applied to the query
    float attentionSoftCap = 0.0f;   // 0: none
    float finalSoftCap = 0.0f;       // 0: none
    std::size_t slidingWindow = 0;   // keys within this many positions, on sliding layers
    std::vector<bool> slidingLayers;

    bool scaleEmbeddings = false;    // by sqrt(embedding)
    FeedForwardActivation activation = FeedForwardActivation::silu;

    bool isSliding(std::size_t layer) const { return slidingWindow > 0 && slidingLayers[layer]; }
};

// True for the "general.architecture" names of the families above.
bool runsArchitecture(std::string_view architecture);

// Throws LmError(engine, unsupported) naming an architecture the runtime does not run, and
// LmError(engine, malformed) for missing or impossible hyper-parameters.
ModelConfig readModelConfig(const GgufFile& file, std::int64_t contextTokens);

}  // namespace velmora::lm
