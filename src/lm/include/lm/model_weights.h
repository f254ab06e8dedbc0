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
    std::vector<float> queryBias, keyBias, valueBias;   // empty: none
    std::vector<float> queryNorm, keyNorm;               // per-head RMS norms; empty: none
    WeightMatrix attentionOutput;
    std::vector<float> postAttentionNorm;                // empty: none

    std::vector<float> feedForwardNorm;
    WeightMatrix gate, up;            // or one fused matrix (gate rows, then up rows)
    WeightMatrix fusedGateUp;
    bool hasFusedGateUp = false;
    WeightMatrix down;
    std::vector<float> postFeedForwardNorm;              // empty: none
};

struct ModelWeights {
    WeightMatrix tokenEmbedding;      // row t is token t
    std::vector<float> outputNorm;
    WeightMatrix output;              // the token embeddings when the file has no output.weight
    std::vector<float> ropeFactors;   // per rotated pair; empty: none
    std::vector<LayerWeights> layers;
};

// Checks every tensor's presence and shape against the configuration: LmError(engine, malformed).
ModelWeights loadModelWeights(const GgufFile& file, const ModelConfig& config);

}  // namespace velmora::lm
