#pragma once
#include <vector>

#include "lm/gguf_file.h"
#include "lm/kernels.h"
#include "lm/model_config.h"

namespace velmora::lm {

// One block's weights. Matrices stay in the mapped file; small vectors (norms, biases) are read as floats.
struct LayerWeights {
    std::vector<float> attentionNorm;
    WeightMatrix query, key, value;   // or one fused matrix (q, then k, then v rows)
    WeightMatrix fusedQkv;
    bool hasFusedQkv = false;
    bool valueIsKey = false;          // gemma4 global layers without value weights
    std::vector<float> queryBias, keyBias, valueBias;   // empty: none
    std::vector<float> queryNorm, keyNorm;               // per-head RMS norms; empty: none
    WeightMatrix attentionOutput;
    std::vector<float> postAttentionNorm;                // empty: none

    // lfm2 convolution blocks in place of attention: in (3 x embedding rows: gate b, gate c, input),
    // per-channel taps (convKernel a channel, oldest first), out.
    WeightMatrix convIn, convOut;
    std::vector<float> convTaps;

    std::vector<float> feedForwardNorm;
    WeightMatrix gate, up;            // or one fused matrix (gate rows, then up rows)
    WeightMatrix fusedGateUp;
    bool hasFusedGateUp = false;
    WeightMatrix down;
    std::vector<float> postFeedForwardNorm;              // empty: none

    // Per-layer token inputs (gemma3n, gemma4): gate from the residual, projection back, its norm.
    WeightMatrix perLayerGate, perLayerProjection;
    std::vector<float> perLayerPostNorm;
    float outputScale = 1.0f;                            // gemma4: the block's output times this

    // gemma3n: low-rank residual and the residual streams' router, prediction and correction.
    WeightMatrix laurelLeft, laurelRight;
    std::vector<float> laurelPostNorm;
    std::vector<float> altupRouter;                      // streams rows of embedding values
    std::vector<float> altupRouterNorm;
    std::vector<float> altupPredict;                     // streams^2 rows of streams values
    std::vector<float> altupCorrect;                     // streams rows of streams values
    std::vector<float> altupCorrectScale;
};

struct ModelWeights {
    WeightMatrix tokenEmbedding;      // row t is token t
    std::vector<float> outputNorm;
    WeightMatrix output;              // the token embeddings when the file has no output.weight
    std::vector<float> ropeFactors;   // per rotated pair of global layers; empty: none
    std::vector<LayerWeights> layers;

    // Per-layer token inputs: a row of layers x perLayerEmbedding values per token, and a projection
    // of the token's embedding to the same shape with its norm.
    WeightMatrix perLayerTokenEmbedding, perLayerModelProjection;
    std::vector<float> perLayerProjectionNorm;
    // gemma3n: the extra residual streams made from the embedding, and folded back before the output.
    std::vector<WeightMatrix> altupProjections, altupUnembedProjections;
};

// Checks every tensor's presence and shape against the configuration: LmError(engine, malformed).
ModelWeights loadModelWeights(const GgufFile& file, const ModelConfig& config);

}  // namespace velmora::lm
