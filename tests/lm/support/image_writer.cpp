#include "support/image_writer.h"

#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace velmora::lm::test {

std::string exifBlock(int orientation, bool bigEndian) {
    const auto u16 = [&](int v) {
        return bigEndian ? std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}
                         : std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    const auto u32 = [&](std::uint32_t v) { return bigEndian ? u16(static_cast<int>(v >> 16)) + u16(static_cast<int>(v & 0xFFFF)) : u16(static_cast<int>(v & 0xFFFF)) + u16(static_cast<int>(v >> 16)); };
    std::string block = bigEndian ? "MM" : "II";
    block += u16(42) + u32(8);                 // first directory right after the header
    block += u16(1);                           // one entry
    block += u16(0x0112) + u16(3) + u32(1);    // Orientation, SHORT, one value
    block += u16(orientation) + u16(0);        // the value, padded to four bytes
    block += u32(0);                           // no further directory
    return block;
}

std::string jpegOf(const vision::RgbImage& image, int orientation, bool grey, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (orientation != 0) {
        const std::string exif = std::string("Exif\0\0", 6) + exifBlock(orientation, orientation % 2 == 0);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()), static_cast<unsigned>(exif.size()));
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* source = image.pixels.data() + static_cast<std::size_t>(info.next_scanline) * image.width * 3;
        if (grey) {
            for (int x = 0; x < image.width; ++x) row[x] = source[x * 3];
        } else {
            row.assign(source, source + static_cast<std::size_t>(image.width) * 3);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

namespace {

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void flushNothing(png_structp) {}

// Writes IHDR (and the optional palette, transparency and eXIf chunks), then the rows.
std::string writePng(int width, int height, int colourType, int depth, const std::vector<std::uint8_t>& samples,
                     std::size_t rowBytes, int orientation, const std::vector<png_color>& palette = {},
                     const std::vector<png_byte>& transparency = {}) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG fixture could not be written");
    }
    png_set_write_fn(png, &out, appendToString, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!transparency.empty()) png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    std::string exif;
    if (orientation != 0) {
        exif = exifBlock(orientation);
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, samples.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

std::string pngOf(int width, int height, int channels, int depth, const std::vector<std::uint8_t>& samples, int orientation) {
    static constexpr int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA};
    return writePng(width, height, kTypes[channels], depth, samples, static_cast<std::size_t>(width) * channels * depth / 8,
                    orientation);
}

std::string pngOf(const vision::RgbImage& image, int orientation) {
    return pngOf(image.width, image.height, 3, 8, image.pixels, orientation);
}

std::string palettePngWithTransparency() {
    // Two pixels: entry 0 (opaque red) and entry 1 (transparent green).
    return writePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, 2, 0, {{255, 0, 0}, {0, 255, 0}}, {255, 0});
}

std::string webpOf(int width, int height, int channels, const std::vector<std::uint8_t>& samples, int orientation) {
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    if (channels == 4) {
        WebPPictureImportRGBA(&picture, samples.data(), width * 4);
    } else {
        WebPPictureImportRGB(&picture, samples.data(), width * 3);
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, &picture) != 0;
    WebPPictureFree(&picture);
    std::string out(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPMemoryWriterClear(&writer);
    if (!encoded) throw std::runtime_error("WebP fixture could not be written");
    if (orientation == 0) return out;
    WebPMux* mux = WebPMuxNew();
    const WebPData image{reinterpret_cast<const std::uint8_t*>(out.data()), out.size()};
    WebPMuxSetImage(mux, &image, 1);
    const std::string exif = exifBlock(orientation);
    const WebPData chunk{reinterpret_cast<const std::uint8_t*>(exif.data()), exif.size()};
    WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    std::string withExif(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return withExif;
}

}  // namespace velmora::lm::test
