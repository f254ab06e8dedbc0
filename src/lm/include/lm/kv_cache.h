#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "lm/model_config.h"

namespace velmora::lm {

// Keys (after rotation) and values of every position seen so far, per layer. Storage is reserved for the
// whole context window but pages are only touched as positions are filled. Layers that share another
// layer's cache read and write that layer's rows. A convolution block keeps its gated inputs as its
// "keys", one row per position, so the state it carries across tokens is the rows before the current
// one and cutting the cache back cuts the state with it.
class KvCache final {
public:
    KvCache(const ModelConfig& config, std::size_t capacity);

    std::size_t capacity() const { return capacity_; }
    std::size_t length() const { return length_; }
    // Forgets every position from `length` on (a conversation keeps the prefix it shares with its next prompt).
    void truncate(std::size_t length);
    void append(std::size_t positions = 1) { length_ += positions; }

    float* key(std::size_t layer, std::size_t position) {
        const Layer& l = layers_[layer];
        return l.keys + position * l.keyStride;
    }
    float* value(std::size_t layer, std::size_t position) {
        const Layer& l = layers_[layer];
        return l.values + position * l.valueStride;
    }
    // Floats from one position to the next.
    std::size_t keyStride(std::size_t layer) const { return layers_[layer].keyStride; }
    std::size_t valueStride(std::size_t layer) const { return layers_[layer].valueStride; }

private:
    struct Layer {
        float* keys = nullptr;
        float* values = nullptr;
        std::size_t keyStride = 0;
        std::size_t valueStride = 0;
    };
    std::size_t capacity_;
    std::size_t length_ = 0;
    std::vector<Layer> layers_;
    std::vector<std::unique_ptr<float[]>> storage_;
};

}  // namespace velmora::lm
