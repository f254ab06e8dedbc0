#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Decoding, scaling and JPEG encoding of photos, without any of the source file's metadata.
namespace velmora::relationships::image {

struct RGBImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major RGB, 3 bytes a pixel
};

// Images larger than this are refused rather than decoded.
inline constexpr std::uint64_t kMaximumPixels = 120'000'000;

// A JPEG or PNG file's pixels; nullopt for anything else, damaged data or a refused size.
// minimumLongerSide lets a large JPEG be decoded at a reduced size no smaller than it.
std::optional<RGBImage> decode(std::string_view bytes, int minimumLongerSide = 0);
// Both dimensions of an encoded image, read from its header.
std::optional<std::pair<int, int>> dimensions(std::string_view bytes);
// Area-averaged resampling to the given size.
RGBImage scaled(const RGBImage& source, int width, int height);
// The size that fits within maximumSide on the longer side, never enlarged, each side
// rounded half away from zero and at least 1.
std::pair<int, int> boundedSize(int width, int height, int maximumSide);
// Scaled to cover a side x side square, then its centre cut out.
RGBImage squareThumbnail(const RGBImage& source, int side);
// The EXIF orientation of encoded image bytes (1 to 8); 1 when they carry none.
int orientation(std::string_view bytes);
// The pixels turned and mirrored so that an image stored with this EXIF orientation stands
// upright; orientations outside 2...8 leave it as it is.
RGBImage upright(const RGBImage& source, int orientation);
// JPEG bytes at a quality of 1...100; nullopt when encoding fails.
std::optional<std::string> encodeJPEG(const RGBImage& image, int quality);

}  // namespace velmora::relationships::image
