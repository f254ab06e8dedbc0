#include <webp/decode.h>
#include <webp/demux.h>

#include <vector>

#include "vision/image_formats.h"

namespace velmora::lm::vision::detail {

namespace {

int orientationOf(std::string_view bytes) {
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (demuxer == nullptr) return 1;
    int orientation = 1;
    if (WebPDemuxGetI(demuxer, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) {
        WebPChunkIterator chunk{};
        if (WebPDemuxGetChunk(demuxer, "EXIF", 1, &chunk)) orientation = exifOrientation(chunk.chunk.bytes, chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demuxer);
    return orientation;
}

WebPBitstreamFeatures featuresOf(std::string_view bytes) {
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &features) != VP8_STATUS_OK) {
        failDamaged();
    }
    if (features.has_animation) fail(ErrorKind::unsupported, "Animated images are not supported.");
    checkDimensions(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height));
    return features;
}

}  // namespace

StoredHeader webpHeader(std::string_view bytes) {
    const WebPBitstreamFeatures features = featuresOf(bytes);
    return {features.width, features.height, orientationOf(bytes)};
}

StoredImage decodeWebp(std::string_view bytes, bool alphaOverWhite) {
    const WebPBitstreamFeatures features = featuresOf(bytes);
    StoredImage out;
    out.image.width = features.width;
    out.image.height = features.height;
    const std::size_t stride = static_cast<std::size_t>(features.width) * 3;
    out.image.pixels.resize(stride * features.height);
    if (alphaOverWhite && features.has_alpha) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(features.width) * features.height * 4);
        if (WebPDecodeRGBAInto(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), rgba.data(), rgba.size(),
                               features.width * 4) == nullptr) {
            failDamaged();
        }
        overWhite(rgba.data(), rgba.size() / 4, out.image.pixels.data());
        out.orientation = orientationOf(bytes);
        return out;
    }
    // The RGB output mode drops alpha, leaving the colour stored under it.
    if (WebPDecodeRGBInto(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out.image.pixels.data(),
                          out.image.pixels.size(), static_cast<int>(stride)) == nullptr) {
        failDamaged();
    }
    out.orientation = orientationOf(bytes);
    return out;
}

}  // namespace velmora::lm::vision::detail
