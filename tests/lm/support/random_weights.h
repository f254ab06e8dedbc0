#pragma once
// Uniform random weights for the tiny projector files, as floats or as f16 bytes.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "lm/tensor_type.h"

namespace velmora::lm::test {

class RandomWeights {
public:
    explicit RandomWeights(std::uint64_t seed) : random_(seed) {}

    std::vector<float> uniform(std::size_t count, float centre, float spread) {
        std::uniform_real_distribution<float> pick(centre - spread, centre + spread);
        std::vector<float> values(count);
        for (float& x : values) x = pick(random_);
        return values;
    }
    // uniform(count, 0, spread) rounded to f16, little-endian.
    std::vector<std::byte> half(std::size_t count, float spread) {
        std::vector<std::byte> bytes;
        bytes.reserve(2 * count);
        for (float x : uniform(count, 0.0f, spread)) {
            const std::uint16_t h = floatToHalf(x);
            bytes.push_back(static_cast<std::byte>(h & 0xff));
            bytes.push_back(static_cast<std::byte>(h >> 8));
        }
        return bytes;
    }

private:
    std::mt19937_64 random_;
};

}  // namespace velmora::lm::test
