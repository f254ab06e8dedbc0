#include "support/heic_writer.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "support/image_writer.h"

namespace velmora::lm::test {

namespace {

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

void require(const heif_error& error, const char* step) {
    if (error.code != heif_error_Ok) throw std::runtime_error(std::string("HEIC fixture: ") + step + ": " + error.message);
}

heif_error appendTo(heif_context*, const void* data, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

struct Released {
    void operator()(heif_context* p) const { heif_context_free(p); }
    void operator()(heif_encoder* p) const { heif_encoder_release(p); }
    void operator()(heif_image* p) const { heif_image_release(p); }
    void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
    void operator()(heif_encoding_options* p) const { heif_encoding_options_free(p); }
};

}  // namespace

bool heicEncoderAvailable() {
    initialise();
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

std::string heicOf(const HeicSpec& spec) {
    initialise();
    std::unique_ptr<heif_context, Released> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    require(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder), "encoder");
    std::unique_ptr<heif_encoder, Released> encoder(rawEncoder);
    require(heif_encoder_set_parameter(encoder.get(), "preset", "ultrafast"), "preset");
    if (spec.lossless) {
        require(heif_encoder_set_lossless(encoder.get(), 1), "lossless");
        require(heif_encoder_set_parameter(encoder.get(), "chroma", "444"), "chroma");
    } else {
        require(heif_encoder_set_lossy_quality(encoder.get(), 90), "quality");
    }

    const bool grey = spec.channels == 1;
    const heif_chroma chroma = grey ? heif_chroma_monochrome
                               : spec.channels == 4 ? heif_chroma_interleaved_RGBA
                                                    : heif_chroma_interleaved_RGB;
    const heif_channel channel = grey ? heif_channel_Y : heif_channel_interleaved;
    heif_image* rawImage = nullptr;
    require(heif_image_create(spec.width, spec.height, grey ? heif_colorspace_monochrome : heif_colorspace_RGB, chroma, &rawImage),
            "image");
    std::unique_ptr<heif_image, Released> image(rawImage);
    require(heif_image_add_plane(image.get(), channel, spec.width, spec.height, 8), "plane");
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), channel, &stride);
    const std::size_t rowBytes = static_cast<std::size_t>(spec.width) * spec.channels;
    for (int y = 0; y < spec.height; ++y) std::memcpy(plane + static_cast<std::size_t>(y) * stride, &spec.samples[y * rowBytes], rowBytes);

    std::unique_ptr<heif_encoding_options, Released> options(heif_encoding_options_alloc());
    options->image_orientation = static_cast<heif_orientation>(spec.orientation);
    options->macOS_compatibility_workaround = spec.grid ? 1 : 0;
    heif_color_profile_nclx* nclx = nullptr;
    if (spec.lossless && !grey) {
        // RGB coded as it is (no conversion to luma and chroma), so it comes back exactly.
        nclx = heif_nclx_color_profile_alloc();
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        nclx->full_range_flag = 1;
        options->output_nclx_profile = nclx;
    }
    heif_image_handle* rawHandle = nullptr;
    const heif_error encoded = heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle);
    if (nclx != nullptr) heif_nclx_color_profile_free(nclx);
    require(encoded, "encode");
    std::unique_ptr<heif_image_handle, Released> handle(rawHandle);
    if (spec.exifOrientation != 0) {
        // The EXIF item starts with the offset to its TIFF header.
        const std::string exif = std::string(4, '\0') + exifBlock(spec.exifOrientation, true);
        require(heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(), static_cast<int>(exif.size())), "EXIF");
    }
    std::string out;
    heif_writer writer{1, appendTo};
    require(heif_context_write(context.get(), &writer, &out), "write");
    return out;
}

}  // namespace velmora::lm::test
