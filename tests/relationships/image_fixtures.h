#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "relationships/image_codec.h"

namespace velmora::relationships::test {

// Red rises left to right, green top to bottom.
inline image::RGBImage gradient(int w, int h) {
    image::RGBImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto* p = &img.pixels[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = 128;
        }
    }
    return img;
}

inline std::string pngOf(const image::RGBImage& img) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(img.width);
    png.height = static_cast<png_uint_32>(img.height);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, img.pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&png, out.data(), &size, 0, img.pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// A JPEG that says it must be turned a quarter clockwise to stand upright.
inline std::string rotatedJPEG(const image::RGBImage& stored) {
    const std::string jpeg = *image::encodeJPEG(stored, 95);
    const std::string exif("\xFF\xE1\x00\x22"
                           "Exif\0\0"
                           "MM\x00\x2A\x00\x00\x00\x08"
                           "\x00\x01"
                           "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                           "\x00\x00\x00\x00",
                           36);
    return jpeg.substr(0, 2) + exif + jpeg.substr(2);
}

// Left half red, right half blue.
inline image::RGBImage halves(int w, int h) {
    image::RGBImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto* p = &img.pixels[(static_cast<std::size_t>(y) * w + x) * 3];
            p[x < w / 2 ? 0 : 2] = 255;
        }
    }
    return img;
}

}  // namespace velmora::relationships::test
