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
    bool ropeFreqs = false;                 // a rope_freqs tensor (llama) or long/short factors (phi3)
    std::uint64_t seed = 1;
    std::function<void(GgufWriter&)> extraMetadata;   // tokenizer keys and the like
};

struct TinyModel {
    TinyModelSpec spec;
    std::map<std::string, std::vector<float>> values;   // every tensor as the runtime must read it
    GgufWriter writer;
};

TinyModel buildTinyModel(const TinyModelSpec& spec);

}  // namespace velmora::lm::test
