#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lm/vision_image.h"

// Small encoded pictures written by the tests themselves.
namespace velmora::lm::test {

// A TIFF block with one Orientation entry, as EXIF stores it (without the "Exif\0\0" prefix).
std::string exifBlock(int orientation, bool bigEndian = false);

// JPEG at quality 95; orientation 0 writes no EXIF. grey writes a one-channel JPEG of the red
// channel; progressive writes the library's progressive scan script.
std::string jpegOf(const vision::RgbImage& image, int orientation = 0, bool grey = false, bool progressive = false);

// PNG of raw samples: channels 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA); depth 8 or 16
// (16-bit samples are given big-endian, two bytes each). orientation 0 writes no eXIf chunk.
std::string pngOf(int width, int height, int channels, int depth, const std::vector<std::uint8_t>& samples,
                  int orientation = 0);
std::string pngOf(const vision::RgbImage& image, int orientation = 0);
// A palette PNG whose entry 1 is fully transparent.
std::string palettePngWithTransparency();

// Lossless WebP of RGB or RGBA samples (colours under transparent pixels kept exactly);
// orientation 0 writes no EXIF chunk.
std::string webpOf(int width, int height, int channels, const std::vector<std::uint8_t>& samples, int orientation = 0);

}  // namespace velmora::lm::test
