#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

#include "vision/image_formats.h"

namespace velmora::lm::vision::detail {

namespace {

// Progressive files can hold any number of scans, each a pass over the whole picture; real
// encoders write about a dozen.
constexpr int kMaximumScans = 256;

struct JpegFailure {
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    // Set in callbacks between setjmp and longjmp, hence volatile.
    volatile bool cutShort = false;
    volatile bool tooManyScans = false;
};

JpegFailure& failureOf(j_common_ptr info) { return *reinterpret_cast<JpegFailure*>(info->err); }

void onError(j_common_ptr info) { std::longjmp(failureOf(info).jump, 1); }

void onMessage(j_common_ptr info, int level) {
    // A file that ends early is padded by the library and reported only as a warning.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) failureOf(info).cutShort = true;
}

void onProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaximumScans) {
        failureOf(info).tooManyScans = true;
        std::longjmp(failureOf(info).jump, 1);
    }
}

struct Header {
    unsigned width = 0;
    unsigned height = 0;
    bool progressive = false;
    int orientation = 1;
};

int orientationOf(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length > 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
            return exifOrientation(marker->data, marker->data_length);
        }
    }
    return 1;
}

// The scale denominator (1, 2, 4 or 8) at which the picture fits the limits and its longer
// side stays at least minimumLongerSide; 0 when even an eighth is too large. A progressive
// file keeps coefficients for the whole picture whatever the output scale, so it must fit
// at full size.
unsigned denominatorFor(const Header& header, int minimumLongerSide) {
    const auto fits = [&](unsigned d) {
        const std::uint64_t w = (header.width + d - 1) / d, h = (header.height + d - 1) / d;
        return w <= static_cast<std::uint64_t>(kMaximumImageSide) && h <= static_cast<std::uint64_t>(kMaximumImageSide) &&
               w * h <= kMaximumImagePixels;
    };
    unsigned d = 1;
    while (!fits(d)) {
        if (header.progressive || d == 8) return 0;
        d *= 2;
    }
    const unsigned longer = std::max(header.width, header.height);
    while (minimumLongerSide > 0 && d < 8 && longer / (d * 2) >= static_cast<unsigned>(minimumLongerSide)) d *= 2;
    return d;
}

// Reads the header, then hands the decompressor to use. use must not hold objects with
// destructors across library calls: errors leave it by a long jump.
template <class Use>
Header withJpeg(std::string_view bytes, Use use) {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = onError;
    failure.manager.emit_message = onMessage;
    failure.progress.progress_monitor = onProgress;
    Header header;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        if (failure.tooManyScans) fail(ErrorKind::outOfRange, "The image has more scans than the runtime decodes.");
        failDamaged();
    }
    jpeg_create_decompress(&info);
    info.progress = &failure.progress;
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    header.width = info.image_width;
    header.height = info.image_height;
    header.progressive = jpeg_has_multiple_scans(&info);
    header.orientation = orientationOf(info);
    use(info, header);
    const bool cutShort = failure.cutShort;
    jpeg_destroy_decompress(&info);
    if (cutShort) failDamaged();
    return header;
}

}  // namespace

StoredHeader jpegHeader(std::string_view bytes) {
    const Header header = withJpeg(bytes, [](jpeg_decompress_struct&, const Header&) {});
    if (denominatorFor(header, 0) == 0) checkDimensions(header.width, header.height);
    return {static_cast<int>(header.width), static_cast<int>(header.height), header.orientation};
}

StoredImage decodeJpeg(std::string_view bytes, int minimumLongerSide) {
    StoredImage out;
    bool refused = false;
    Header seen;
    const auto read = [&](jpeg_decompress_struct& info, const Header& header) {
        const unsigned denominator = denominatorFor(header, minimumLongerSide);
        if (denominator == 0) {
            refused = true;
            seen = header;
            return;
        }
        info.out_color_space = JCS_RGB;
        info.scale_num = 1;
        info.scale_denom = denominator;
        jpeg_start_decompress(&info);
        out.image.width = static_cast<int>(info.output_width);
        out.image.height = static_cast<int>(info.output_height);
        out.image.pixels.resize(static_cast<std::size_t>(info.output_width) * info.output_height * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.image.pixels.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    };
    out.orientation = withJpeg(bytes, read).orientation;
    if (refused) checkDimensions(seen.width, seen.height);
    return out;
}

}  // namespace velmora::lm::vision::detail
