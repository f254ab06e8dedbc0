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

}  // namespace velmora::relationships::test
