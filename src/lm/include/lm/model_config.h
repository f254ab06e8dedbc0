#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lm/gguf_file.h"
#include "lm/ops.h"

namespace velmora::lm {

enum class ModelFamily { llama, qwen2, qwen3, gemma, gemma2, gemma3, gemma3n, gemma4, phi3, lfm2 };
enum class FeedForwardActivation { silu, geluTanh };

// The sizes of one block. Most families repeat one shape; Gemma 3n/4 and LFM2 vary it by layer.
struct LayerShape {
    std::size_t heads = 0;
    std::size_t kvHeads = 0;      // 0: a gated short-convolution block instead of attention (lfm2)
    std::size_t headDim = 0;      // of queries and keys
    std::size_t valueDim = 0;
    std::size_t ropeDims = 0;
    std::size_t feedForward = 0;
    bool sliding = false;
    std::size_t kvSource = 0;     // the layer whose cached keys and values it reads: itself, or an earlier one

    bool attends() const { return kvHeads > 0; }
};

// Hyper-parameters of a transformer, read from the file's metadata under "<architecture>.".
struct ModelConfig {
    std::string architecture;
    ModelFamily family = ModelFamily::llama;
    std::size_t embedding = 0;
    std::size_t layers = 0;
    // The largest of each size over the layers (the sizes of every layer for most families).
    std::size_t heads = 0;
    std::size_t kvHeads = 0;
    std::size_t headDim = 0;        // of queries and keys
    std::size_t valueDim = 0;
    std::size_t feedForward = 0;
    std::vector<LayerShape> layerShapes;
    std::size_t vocabulary = 0;     // rows of the token embeddings
    std::size_t trainedContext = 0; // 0 when the file does not say
    float normEpsilon = 1e-5f;

    RopeLayout ropeLayout = RopeLayout::halves;
    std::size_t ropeDims = 0;
    std::size_t ropeDimsLocal = 0;
    float ropeBase = 10000.0f;       // global layers
    float ropeFreqScale = 1.0f;
    float ropeMagnitude = 1.0f;
    float ropeBaseLocal = 10000.0f;  // sliding-window layers
    float ropeFreqScaleLocal = 1.0f;
    YarnScaling yarn;                // global layers; off unless the file asks for it
    bool useLongRopeFactors = false; // phi3: the run's context exceeds the original one

    float attentionScale = 1.0f;     // applied to the query
    float attentionSoftCap = 0.0f;   // 0: none
    float finalSoftCap = 0.0f;       // 0: none
    std::size_t slidingWindow = 0;   // keys within this many positions, on sliding layers
    std::vector<bool> slidingLayers;

    bool scaleEmbeddings = false;    // by sqrt(embedding)
    FeedForwardActivation activation = FeedForwardActivation::silu;
    bool valueNorm = false;          // values RMS-normalised per head, without a weight (gemma3n, gemma4)

    std::size_t perLayerEmbedding = 0;   // gemma3n, gemma4: width of every layer's own token input; 0: none
    std::size_t convKernel = 0;          // lfm2: taps of the short convolution
    // gemma3n: parallel residual streams, the one the blocks run on, and the early layers whose
    // feed-forward gate keeps only values above mean + multiplier * standard deviation.
    std::size_t altupStreams = 0;
    std::size_t altupActive = 0;
    std::size_t laurelRank = 0;         // width of gemma3n's low-rank residual
    std::size_t sparseLayers = 0;
    float sparsityMultiplier = 0.0f;

    bool isSliding(std::size_t layer) const { return slidingWindow > 0 && slidingLayers[layer]; }
    const LayerShape& shape(std::size_t layer) const { return layerShapes[layer]; }
};

// True for the "general.architecture" names of the families above.
bool runsArchitecture(std::string_view architecture);

// Throws LmError(engine, unsupported) naming an architecture the runtime does not run, and
// LmError(engine, malformed) for missing or impossible hyper-parameters.
ModelConfig readModelConfig(const GgufFile& file, std::int64_t contextTokens);

}  // namespace velmora::lm
