#include "relationships/image_codec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace velmora::relationships::image {

namespace {

bool isJPEG(std::string_view b) { return b.size() > 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8; }
bool isPNG(std::string_view b) { return b.size() > 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8); }

struct JPEGError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onJPEGError(j_common_ptr info) {
    auto* error = reinterpret_cast<JPEGError*>(info->err);
    std::longjmp(error->jump, 1);
}
void silence(j_common_ptr, int) {}

bool sizeAllowed(std::uint64_t w, std::uint64_t h) { return w > 0 && h > 0 && w * h <= kMaximumPixels; }

// Opens a JPEG decompressor over the bytes, reads the header and hands it to use; false when
// the data is damaged. use must not hold objects with destructors across library calls:
// errors leave it by a long jump.
template <class Use>
bool readJPEG(std::string_view bytes, Use use) {
    jpeg_decompress_struct info{};
    JPEGError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJPEGError;
    error.manager.emit_message = silence;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    use(info);
    jpeg_destroy_decompress(&info);
    return true;
}

std::optional<RGBImage> decodeJPEG(std::string_view bytes, int minimumLongerSide) {
    RGBImage image;
    bool allowed = false;
    const bool read = readJPEG(bytes, [&](jpeg_decompress_struct& info) {
        allowed = sizeAllowed(info.image_width, info.image_height);
        if (!allowed) return;
        info.out_color_space = JCS_RGB;
        const int longer = static_cast<int>(std::max(info.image_width, info.image_height));
        int denominator = 1;
        while (minimumLongerSide > 0 && denominator < 8 && longer / (denominator * 2) >= minimumLongerSide) denominator *= 2;
        info.scale_num = 1;
        info.scale_denom = static_cast<unsigned>(denominator);
        jpeg_start_decompress(&info);
        image.width = static_cast<int>(info.output_width);
        image.height = static_cast<int>(info.output_height);
        image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = image.pixels.data() + static_cast<std::size_t>(info.output_scanline) * image.width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    });
    if (!read || !allowed) return std::nullopt;
    return image;
}

std::optional<RGBImage> decodePNG(std::string_view bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
    if (!sizeAllowed(png.width, png.height)) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGB;
    RGBImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    const png_color white{255, 255, 255};  // transparent parts over white
    if (!png_image_finish_read(&png, &white, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

}  // namespace

std::optional<RGBImage> decode(std::string_view bytes, int minimumLongerSide) {
    if (isJPEG(bytes)) return decodeJPEG(bytes, minimumLongerSide);
    if (isPNG(bytes)) return decodePNG(bytes);
    return std::nullopt;
}

std::optional<std::pair<int, int>> dimensions(std::string_view bytes) {
    if (isPNG(bytes)) {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
        const std::pair<int, int> size{static_cast<int>(png.width), static_cast<int>(png.height)};
        png_image_free(&png);
        return size;
    }
    if (!isJPEG(bytes)) return std::nullopt;
    std::optional<std::pair<int, int>> size;
    readJPEG(bytes, [&](jpeg_decompress_struct& info) {
        size = std::pair<int, int>{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    });
    return size;
}

RGBImage scaled(const RGBImage& source, int width, int height) {
    RGBImage out;
    out.width = std::max(1, width);
    out.height = std::max(1, height);
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
    if (source.width <= 0 || source.height <= 0) return out;
    const double sx = static_cast<double>(source.width) / out.width;
    const double sy = static_cast<double>(source.height) / out.height;
    for (int y = 0; y < out.height; ++y) {
        const double y0 = y * sy, y1 = std::max(y0 + 1e-9, (y + 1) * sy);
        for (int x = 0; x < out.width; ++x) {
            const double x0 = x * sx, x1 = std::max(x0 + 1e-9, (x + 1) * sx);
            double sum[3] = {0, 0, 0};
            double area = 0;
            for (int yy = static_cast<int>(y0); yy < std::min(source.height, static_cast<int>(std::ceil(y1))); ++yy) {
                const double wy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
                if (wy <= 0) continue;
                for (int xx = static_cast<int>(x0); xx < std::min(source.width, static_cast<int>(std::ceil(x1))); ++xx) {
                    const double wx = std::min<double>(xx + 1, x1) - std::max<double>(xx, x0);
                    if (wx <= 0) continue;
                    const auto* p = &source.pixels[(static_cast<std::size_t>(yy) * source.width + xx) * 3];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * wx * wy;
                    area += wx * wy;
                }
            }
            auto* q = &out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 3];
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / area), 0L, 255L));
        }
    }
    return out;
}

std::pair<int, int> boundedSize(int width, int height, int maximumSide) {
    const double scale = std::min(1.0, static_cast<double>(maximumSide) / std::max(width, height));
    return {std::max(1, static_cast<int>(std::round(width * scale))), std::max(1, static_cast<int>(std::round(height * scale)))};
}

RGBImage squareThumbnail(const RGBImage& source, int side) {
    const double scale = std::max(static_cast<double>(side) / source.width, static_cast<double>(side) / source.height);
    const int w = std::max(side, static_cast<int>(std::round(source.width * scale)));
    const int h = std::max(side, static_cast<int>(std::round(source.height * scale)));
    const RGBImage cover = scaled(source, w, h);
    RGBImage out;
    out.width = out.height = side;
    out.pixels.resize(static_cast<std::size_t>(side) * side * 3);
    const int left = (w - side) / 2, top = (h - side) / 2;
    for (int y = 0; y < side; ++y) {
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * side * 3],
                    &cover.pixels[(static_cast<std::size_t>(y + top) * w + left) * 3], static_cast<std::size_t>(side) * 3);
    }
    return out;
}

std::optional<std::string> encodeJPEG(const RGBImage& image, int quality) {
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    jpeg_compress_struct info{};
    JPEGError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJPEGError;
    error.manager.emit_message = silence;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(image.pixels.data() + static_cast<std::size_t>(info.next_scanline) * image.width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

}  // namespace velmora::relationships::image
