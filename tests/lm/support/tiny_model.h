#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/gguf_writer.h"

namespace velmora::lm::test {

// A transformer of one family with small random weights, written as GGUF.
struct TinyModelSpec {
    std::string architecture = "llama";
    std::size_t embedding = 32;
    std::size_t layers = 3;
    std::size_t heads = 4;
    std::size_t kvHeads = 2;
    std::size_t headDim = 8;
    std::size_t feedForward = 64;
    std::size_t vocabulary = 48;
    std::size_t slidingWindow = 3;          // written for gemma2 and gemma3
    TensorType matrixType = TensorType::f32;   // f32, f16, bf16 or q8_0
    bool tiedOutput = false;
    bool fusedPhi3Weights = true;           // phi3: attn_qkv and a fused ffn_up
    float ropeBase = 10000.0f;
    float linearRopeScale = 0.0f;           // 0: no scaling keys
    float yarnFactor = 0.0f;                // YaRN scaling from an original context of 16; 0: none
    bool ropeFreqs = false;                 // a rope_freqs tensor (llama) or long/short factors (phi3)
    float normEpsilon = 1e-6f;
    bool writeHeadLengths = true;           // key/value lengths where they differ from embedding / heads
    // gemma4, gemma3n and lfm2 shapes.
    std::vector<bool> slidingPattern;       // gemma4: sliding layers (written as a per-layer array)
    std::size_t headDimLocal = 0;           // gemma4: head size of sliding layers; 0: headDim
    std::vector<std::size_t> feedForwardPerLayer;   // written as an array when not empty
    std::size_t perLayerEmbedding = 0;      // per-layer token input width (gemma3n: 256)
    std::size_t sharedKvLayers = 0;         // tail layers reading earlier layers' caches
    bool globalValueIsKey = false;          // gemma4: global layers without attn_v
    bool layerOutputScale = false;          // gemma4: blk.N.layer_output_scale
    float finalSoftCap = 0.0f;              // gemma3n/gemma4; 0: not written
    std::vector<bool> convLayers;           // lfm2: layers that are short convolutions
    std::uint64_t seed = 1;
    std::function<void(GgufWriter&)> extraMetadata;   // tokenizer keys and the like
};

struct TinyModel {
    TinyModelSpec spec;
    std::map<std::string, std::vector<float>> values;   // every tensor as the runtime must read it
    GgufWriter writer;
};

TinyModel buildTinyModel(const TinyModelSpec& spec);

// Gemma 4 E2B's quirks in miniature, on a spec of any vocabulary: narrow sliding heads and wide global ones
// in its pattern, per-layer token inputs, a shared tail (one sliding, one global layer), global values that
// are their keys, per-layer feed-forward widths and output scales, tied output and final soft-capping.
void gemma4MiniatureShapes(TinyModelSpec& spec);

// Helpers the reference and the builder agree on.
bool tinyIsSliding(const TinyModelSpec& spec, std::size_t layer);
std::size_t tinyHeadDim(const TinyModelSpec& spec, std::size_t layer);
std::size_t tinyFeedForward(const TinyModelSpec& spec, std::size_t layer);
bool tinyIsConvolution(const TinyModelSpec& spec, std::size_t layer);
std::size_t tinyKvSource(const TinyModelSpec& spec, std::size_t layer);

}  // namespace velmora::lm::test
