#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lm/vision_image.h"

// Decoding (through the runtime's picture decoder, so people's photos and the vision model read
// pictures alike), scaling and JPEG encoding of photos, without any of the source file's metadata.
namespace velmora::relationships::image {

using RGBImage = lm::vision::RgbImage;

// A JPEG, PNG, WebP or HEIC picture's pixels, turned upright (as the runtime's decoder does) and laid over
// white where transparent; nullopt for anything else, damaged data or a refused size.
// minimumLongerSide lets a large JPEG be decoded at a reduced size no smaller than it.
std::optional<RGBImage> decode(std::string_view bytes, int minimumLongerSide = 0);
// Both upright dimensions of an encoded image, read from its header.
std::optional<std::pair<int, int>> dimensions(std::string_view bytes);
// Area-averaged resampling to the given size.
RGBImage scaled(const RGBImage& source, int width, int height);
// The size that fits within maximumSide on the longer side, never enlarged, each side
// rounded half away from zero and at least 1.
std::pair<int, int> boundedSize(int width, int height, int maximumSide);
// Scaled to cover a side x side square, then its centre cut out.
RGBImage squareThumbnail(const RGBImage& source, int side);
// JPEG bytes at a quality of 1...100; nullopt when encoding fails.
std::optional<std::string> encodeJPEG(const RGBImage& image, int quality);

}  // namespace velmora::relationships::image
