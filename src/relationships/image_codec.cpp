#include "relationships/image_codec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "lm/error.h"

namespace velmora::relationships::image {

namespace {

struct JPEGError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onJPEGError(j_common_ptr info) {
    auto* error = reinterpret_cast<JPEGError*>(info->err);
    std::longjmp(error->jump, 1);
}
void silence(j_common_ptr, int) {}

}  // namespace

std::optional<RGBImage> decode(std::string_view bytes, int minimumLongerSide) {
    try {
        return lm::vision::decodeImage(bytes, {.minimumLongerSide = minimumLongerSide, .alphaOverWhite = true});
    } catch (const lm::LmError&) {
        return std::nullopt;
    }
}

std::optional<std::pair<int, int>> dimensions(std::string_view bytes) {
    try {
        const lm::vision::ImageSize size = lm::vision::imageSize(bytes);
        return std::pair<int, int>{size.width, size.height};
    } catch (const lm::LmError&) {
        return std::nullopt;
    }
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
