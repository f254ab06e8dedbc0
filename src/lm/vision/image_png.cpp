#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "vision/image_formats.h"

namespace velmora::lm::vision::detail {

namespace {

// Ancillary chunks (text, colour profiles) are held in memory by the library; a compressed
// one could otherwise inflate without end.
constexpr png_alloc_size_t kMaximumChunkBytes = 8u << 20;
constexpr png_uint_32 kMaximumCachedChunks = 256;

struct Source {
    std::string_view bytes;
    std::size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep into, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->bytes.size() - source->offset) png_error(png, "cut short");
    std::memcpy(into, source->bytes.data() + source->offset, length);
    source->offset += length;
}

void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

int orientationOf(png_structp png, png_infop info) {
    png_uint_32 length = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &length, &exif) == 0 || exif == nullptr) return 1;
    return exifOrientation(exif, length);
}

// Reads the PNG signature and header chunks, then hands the reader to use (a function without
// objects that need destructors: errors leave it by a long jump).
template <class Use>
void withPng(std::string_view bytes, Use use) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr) fail(ErrorKind::resourceExhausted, "Memory for the image could not be had.");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        fail(ErrorKind::resourceExhausted, "Memory for the image could not be had.");
    }
    Source source{bytes};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        failDamaged();
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_set_chunk_malloc_max(png, kMaximumChunkBytes);
    png_set_chunk_cache_max(png, kMaximumCachedChunks);
    png_read_info(png, info);
    use(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace

StoredHeader pngHeader(std::string_view bytes) {
    StoredHeader header;
    withPng(bytes, [&](png_structp png, png_infop info) {
        header.width = static_cast<int>(png_get_image_width(png, info));
        header.height = static_cast<int>(png_get_image_height(png, info));
        header.orientation = orientationOf(png, info);
    });
    checkDimensions(static_cast<std::uint64_t>(header.width), static_cast<std::uint64_t>(header.height));
    return header;
}

StoredImage decodePng(std::string_view bytes, bool alphaOverWhite) {
    // Checked before the pixel buffer exists; the header is read twice, which costs little.
    const StoredHeader header = pngHeader(bytes);
    StoredImage out;
    out.orientation = header.orientation;
    out.image.width = header.width;
    out.image.height = header.height;
    out.image.pixels.resize(static_cast<std::size_t>(header.width) * header.height * 3);
    std::vector<png_bytep> rows(static_cast<std::size_t>(header.height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = out.image.pixels.data() + y * header.width * 3;
    withPng(bytes, [&](png_structp png, png_infop info) {
        // Everything becomes 8-bit RGB: palettes and low bit depths expanded, grey spread over
        // three channels, 16-bit samples cut to their high byte, and alpha dropped or laid
        // over white.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        if (alphaOverWhite) {
            png_color_16 white{};
            white.red = white.green = white.blue = white.gray = 255;
            png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        } else {
            png_set_strip_alpha(png);
        }
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != static_cast<png_size_t>(header.width) * 3) png_error(png, "unexpected layout");
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    });
    return out;
}

}  // namespace velmora::lm::vision::detail
