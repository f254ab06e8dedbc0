#pragma once
#include <cstdint>
#include <vector>

namespace velmora::lm::vision {

// A decoded picture: `height` rows of `width` pixels, each three bytes (red, green, blue), top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

}  // namespace velmora::lm::vision
