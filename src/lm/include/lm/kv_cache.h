#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lm/model_config.h"

namespace velmora::lm {

// Keys (after rotation) and values of every position seen so far, per layer, as half-precision bits
// (attention reads half the bytes it would as floats). Storage is reserved for the whole context window
// but pages are only touched as positions are filled. Layers that share another layer's cache read and
// write that layer's rows. A convolution block keeps its gated inputs as float rows, one per position,
// so the state it carries across tokens is the rows before the current one and cutting the cache back
// cuts the state with it.
class KvCache final {
public:
    KvCache(const ModelConfig& config, std::size_t capacity);

    std::size_t capacity() const { return capacity_; }
    std::size_t length() const { return length_; }
    // Forgets every position from `length` on (a conversation keeps the prefix it shares with its next prompt).
    void truncate(std::size_t length);
    void append(std::size_t positions = 1) { length_ += positions; }

    std::uint16_t* key(std::size_t layer, std::size_t position) {
        const Layer& l = layers_[layer];
        return l.keys + position * l.keyStride;
    }
    std::uint16_t* value(std::size_t layer, std::size_t position) {
        const Layer& l = layers_[layer];
        return l.values + position * l.valueStride;
    }
    // A convolution block's row (embedding floats) at `position`.
    float* state(std::size_t layer, std::size_t position) {
        const Layer& l = layers_[layer];
        return l.state + position * l.stateStride;
    }
    // Values from one position to the next.
    std::size_t keyStride(std::size_t layer) const { return layers_[layer].keyStride; }
    std::size_t valueStride(std::size_t layer) const { return layers_[layer].valueStride; }

    // Bytes a full window of `capacity` positions keeps, before any of it is allocated (in floating
    // point: a hostile file's shapes must not wrap the figure around).
    static double bytes(const ModelConfig& config, std::size_t capacity);

private:
    struct Layer {
        std::uint16_t* keys = nullptr;
        std::uint16_t* values = nullptr;
        float* state = nullptr;
        std::size_t keyStride = 0;
        std::size_t valueStride = 0;
        std::size_t stateStride = 0;
    };
    std::size_t capacity_;
    std::size_t length_ = 0;
    std::vector<Layer> layers_;
    std::vector<std::unique_ptr<std::uint16_t[]>> halves_;
    std::vector<std::unique_ptr<float[]>> floats_;
};

}  // namespace velmora::lm
