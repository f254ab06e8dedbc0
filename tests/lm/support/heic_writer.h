#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Small HEIC pictures written by the tests with libheif's own HEVC encoder.
namespace velmora::lm::test {

struct HeicSpec {
    int width = 0, height = 0;
    int channels = 3;                    // 1 grey, 3 RGB, 4 RGBA
    std::vector<std::uint8_t> samples;   // row-major, `channels` bytes a pixel
    int orientation = 1;                 // as EXIF numbers it; written as the container's rotation and mirror
    int exifOrientation = 0;             // an EXIF block with this orientation; 0 writes none
    bool lossless = false;               // 4:4:4 and every sample kept exactly
    // The primary image a grid of one tile, as the library writes a picture whose coded size it must
    // crop (one whose sides are not multiples of 64); otherwise the coded picture itself.
    bool grid = false;
};

bool heicEncoderAvailable();
std::string heicOf(const HeicSpec& spec);

}  // namespace velmora::lm::test
