#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "vision/image_formats.h"

namespace velmora::lm::vision::detail {

namespace {

// The codecs register once for the process and stay: other readers may hold them at any time.
void initialiseHeif() {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

[[noreturn]] void failHeif(const heif_error& error) {
    switch (error.code) {
        case heif_error_Memory_allocation_error:
            if (error.subcode == heif_suberror_Security_limit_exceeded) {
                fail(ErrorKind::outOfRange, "The image is larger than the runtime decodes.");
            }
            fail(ErrorKind::resourceExhausted, "Memory for the image could not be had.");
        case heif_error_Unsupported_feature:
        case heif_error_Unsupported_filetype:
            fail(ErrorKind::unsupported, "The HEIC image is stored in a way the runtime cannot decode.");
        default:
            failDamaged();
    }
}

void check(const heif_error& error) {
    if (error.code != heif_error_Ok) failHeif(error);
}

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// The file's primary image, its size checked before any pixel is decoded. The bytes are read in
// place and must outlive it.
class Primary {
public:
    explicit Primary(std::string_view bytes) {
        initialiseHeif();
        context_.reset(heif_context_alloc());
        if (!context_) fail(ErrorKind::resourceExhausted, "Memory for the image could not be had.");
        // The library refuses larger images (and grid tiles) while it parses, before it reserves
        // anything for them; the exact limits are checked below.
        heif_context_set_maximum_image_size_limit(context_.get(), kMaximumImageSide + 1);
        check(heif_context_read_from_memory_without_copy(context_.get(), bytes.data(), bytes.size(), nullptr));
        heif_image_handle* handle = nullptr;
        check(heif_context_get_primary_image_handle(context_.get(), &handle));
        handle_.reset(handle);
        // The size as shown: the container's rotation and cropping already applied.
        width_ = heif_image_handle_get_width(handle);
        height_ = heif_image_handle_get_height(handle);
        if (width_ < 0 || height_ < 0) failDamaged();
        checkDimensions(static_cast<std::uint64_t>(width_), static_cast<std::uint64_t>(height_));
        checkHeifSizes(bytes);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool hasAlpha() const { return heif_image_handle_has_alpha_channel(handle_.get()) != 0; }

    // Decoded to 8-bit interleaved RGB or RGBA, turned and mirrored as the container says.
    std::unique_ptr<heif_image, ImageRelease> decode(bool withAlpha) const {
        std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
        if (!options) fail(ErrorKind::resourceExhausted, "Memory for the image could not be had.");
        options->ignore_transformations = 0;
        options->convert_hdr_to_8bit = 1;
        heif_image* image = nullptr;
        check(heif_decode_image(handle_.get(), &image, heif_colorspace_RGB,
                                withAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
        return std::unique_ptr<heif_image, ImageRelease>(image);
    }

private:
    std::unique_ptr<heif_context, ContextFree> context_;
    std::unique_ptr<const heif_image_handle, HandleRelease> handle_;
    int width_ = 0, height_ = 0;
};

}  // namespace

// HEIF keeps an image's orientation in its container (rotation and mirror properties), which the
// library applies while decoding; an EXIF orientation in the file only repeats it for other readers
// and is not applied again.
StoredHeader heifHeader(std::string_view bytes) {
    const Primary primary(bytes);
    return {primary.width(), primary.height(), 1};
}

StoredImage decodeHeif(std::string_view bytes, bool alphaOverWhite) {
    const Primary primary(bytes);
    const bool withAlpha = alphaOverWhite && primary.hasAlpha();
    const auto image = primary.decode(withAlpha);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // Files that list the rotation before the stored size report the size unturned.
    const bool asReported = (width == primary.width() && height == primary.height()) ||
                            (width == primary.height() && height == primary.width());
    if (!asReported || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) failDamaged();
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int channels = withAlpha ? 4 : 3;
    if (plane == nullptr || stride < width * channels) failDamaged();
    StoredImage out;
    out.image.width = width;
    out.image.height = height;
    out.image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = plane + static_cast<std::size_t>(y) * stride;
        std::uint8_t* into = out.image.pixels.data() + static_cast<std::size_t>(y) * width * 3;
        if (withAlpha) {
            overWhite(row, static_cast<std::size_t>(width), into);
        } else {
            std::memcpy(into, row, static_cast<std::size_t>(width) * 3);
        }
    }
    return out;
}

}  // namespace velmora::lm::vision::detail
