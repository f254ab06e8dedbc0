#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "relationships/image_codec.h"

namespace velmora::relationships {

// How the loader reaches the network. Production keeps the defaults.
struct PortraitLoaderNetwork {
    // Picture addresses come from other users' profiles: a name that resolves into this
    // machine or its local network is refused.
    bool publicAddressesOnly = true;
    // Tests only: the certificate to trust and "host:port:address" pins.
    std::optional<std::filesystem::path> testCertificateAuthorityFile;
    std::vector<std::string> testResolve;
    // The whole exchange (the resource time-out): a picture that trickles in ends unloaded.
    std::chrono::milliseconds wholeExchange{std::chrono::seconds(20)};
};

// Fetches the picture of a linked account profile: one HTTPS GET with no cookies,
// credentials, cache or redirects, short time-outs, and only a 200 image answer of bounded
// size. Every failure gives no image.
class VelmoraPortraitLoader {
public:
    static constexpr std::size_t kMaximumBytes = 4'000'000;
    static constexpr int kMaximumSide = 240;
    // Connecting, and each pause between bytes, may take this long.
    static constexpr std::chrono::seconds kRequestTimeout{12};

    // The picture at url, upright and at most kMaximumSide pixels on its longer side.
    // nullopt (and no request) for an address safePhotoURL refuses; nullopt for a failed
    // exchange, any status but 200, a type that is not "image/...", more than kMaximumBytes
    // declared or sent, data that does not decode, or a stop requested while it runs.
    // Blocks the calling thread.
    static std::optional<image::RGBImage> load(const std::string& url, std::stop_token stop = {},
                                               const PortraitLoaderNetwork& network = {});
};

}  // namespace velmora::relationships
