#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// Pictures for the vision encoder: JPEG, PNG, WebP and HEIC files decoded to upright 8-bit RGB.
// Every failure is an LmError of the message family; memory stays bounded by the limits below
// whatever the file claims, since sizes are checked from the header before any pixel buffer.
namespace velmora::lm::vision {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major RGB, 3 bytes a pixel
};

// The largest image file the runtime reads (48 MiB).
inline constexpr std::uint64_t kMaximumImageFileBytes = 50'331'648;
// The most pixels a decoded image may have (48 Mi, a 48-megapixel phone photo), and the
// longest side. A larger sequential JPEG is decoded at a reduced scale that fits.
inline constexpr std::uint64_t kMaximumImagePixels = 48ULL << 20;
inline constexpr int kMaximumImageSide = 32'768;

struct ImageSize {
    int width = 0;
    int height = 0;
};

struct DecodeOptions {
    // A large JPEG may be decoded at a reduced scale whose longer side stays at least this long
    // (0 for full size).
    int minimumLongerSide = 0;
    // By default alpha is dropped, leaving the colour stored under it, as the vision encoder's
    // reference reads pictures; pictures shown to a person are laid over white instead.
    bool alphaOverWhite = false;
};

// Decodes encoded image bytes, turned upright (by the EXIF orientation, or for HEIC by the
// container's rotation and mirror alone) and with grey spread over the three channels.
// Throws LmError(message, ...): unsupported for an unknown format or an animation, malformed
// for damaged or cut-short data, outOfRange for a file or picture over the limits.
RgbImage decodeImage(std::string_view bytes, const DecodeOptions& options = {});

// The same for a file: opened without blocking, refused unless it is a regular file of at most
// kMaximumImageFileBytes. A path that cannot be opened throws LmError(message, notFound or
// invalidArgument).
RgbImage decodeImageFile(const std::filesystem::path& path, const DecodeOptions& options = {});
// An open descriptor (such as one handed over a socket); read from its start without moving
// its offset, and left open.
RgbImage decodeImageFile(int descriptor, const DecodeOptions& options = {});

// The upright size from the header alone (orientation applied), with the same refusals as
// decoding short of reading the pixels.
ImageSize imageSize(std::string_view bytes);

}  // namespace velmora::lm::vision
