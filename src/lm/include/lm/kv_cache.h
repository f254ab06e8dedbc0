#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "lm/model_config.h"

namespace velmora::lm {

// Keys (after rotation) and values of every position seen so far, per layer. Storage is reserved for the
// whole context window but pages are only touched as positions are filled.
class KvCache final {
public:
    KvCache(const ModelConfig& config, std::size_t capacity);

    std::size_t capacity() const { return capacity_; }
    std::size_t length() const { return length_; }
    // Forgets every position from `length` on (a conversation keeps the prefix it shares with its next prompt).
    void truncate(std::size_t length);
    void append(std::size_t positions = 1) { length_ += positions; }

    float* key(std::size_t layer, std::size_t position) { return keys_[layer].get() + position * keyStride_; }
    float* value(std::size_t layer, std::size_t position) { return values_[layer].get() + position * valueStride_; }
    // Floats from one position to the next.
    std::size_t keyStride() const { return keyStride_; }
    std::size_t valueStride() const { return valueStride_; }

private:
    std::size_t capacity_;
    std::size_t length_ = 0;
    std::size_t keyStride_;
    std::size_t valueStride_;
    std::vector<std::unique_ptr<float[]>> keys_;
    std::vector<std::unique_ptr<float[]>> values_;
};

}  // namespace velmora::lm
