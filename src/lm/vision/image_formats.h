#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "lm/error.h"
#include "lm/vision_image.h"

// Shared pieces of the per-format decoders. Each decoder returns the pixels as stored together
// with the EXIF orientation it found; the caller turns them upright.
namespace velmora::lm::vision::detail {

[[noreturn]] void fail(ErrorKind kind, const std::string& message);
[[noreturn]] void failDamaged();

// Refuses a picture over kMaximumImagePixels or kMaximumImageSide, or without pixels.
void checkDimensions(std::uint64_t width, std::uint64_t height);

struct StoredImage {
    RgbImage image;
    int orientation = 1;
};

struct StoredHeader {
    int width = 0;
    int height = 0;
    int orientation = 1;
};

// RGBA pixels laid over white, into RGB.
void overWhite(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* rgb);

// EXIF orientation (1 to 8) of an EXIF block, with or without its "Exif\0\0" prefix; 1 when the
// block carries none or cannot be read.
int exifOrientation(const std::uint8_t* data, std::size_t size);

// The stored pixels turned and mirrored so that a picture with this EXIF orientation stands
// upright; other values leave it as it is.
RgbImage upright(RgbImage stored, int orientation);

StoredImage decodeJpeg(std::string_view bytes, int minimumLongerSide);
StoredHeader jpegHeader(std::string_view bytes);
StoredImage decodePng(std::string_view bytes, bool alphaOverWhite);
StoredHeader pngHeader(std::string_view bytes);
StoredImage decodeWebp(std::string_view bytes, bool alphaOverWhite);
StoredHeader webpHeader(std::string_view bytes);
StoredImage decodeHeif(std::string_view bytes, bool alphaOverWhite);
// Refuses a HEIF file with a coded picture (by its HEVC parameter set) or a grid or overlay canvas
// over the limits, or with pictures of another codec.
void checkHeifSizes(std::string_view bytes);
StoredHeader heifHeader(std::string_view bytes);

}  // namespace velmora::lm::vision::detail
