#pragma once
// A GGUF writer for benchmark models of billions of random weights: metadata in insertion order, tensors
// streamed to the file block by block so no tensor is ever held whole in memory.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lm/tensor_type.h"

namespace velmora::lm::bench {

struct RandomTensor {
    std::string name;
    std::vector<std::uint64_t> dims;   // fastest first
    TensorType type;
    // f32 only: the values to write; empty means every value is 1 (norm weights, output scales).
    std::vector<float> values;
    float scale = 1.0f;   // quant blocks: times the usual block scale
};

class RandomGguf {
public:
    void addUint32(const std::string& key, std::uint32_t value);
    void addFloat32(const std::string& key, float value);
    void addBool(const std::string& key, bool value);
    void addString(const std::string& key, const std::string& value);
    void addInt32Array(const std::string& key, const std::vector<std::int32_t>& values);
    void addBoolArray(const std::string& key, const std::vector<bool>& values);
    void addFloat32Array(const std::string& key, const std::vector<float>& values);
    void addStringArray(const std::string& key, const std::vector<std::string>& values);

    void addTensor(RandomTensor tensor);

    // Quant blocks get random bits and scales small enough for activations to stay in a sane range;
    // bf16 and f16 matrices small uniform values. Exits with a message when the file cannot be written.
    void write(const std::filesystem::path& path) const;

private:
    void key(const std::string& name, std::uint32_t type);

    std::vector<unsigned char> metadata_;
    std::uint64_t keys_ = 0;
    std::vector<RandomTensor> tensors_;
};

}  // namespace velmora::lm::bench
