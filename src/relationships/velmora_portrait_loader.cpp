#include "relationships/velmora_portrait_loader.h"

#include "account/account_http_session.h"
#include "records/person_profile.h"

namespace velmora::relationships {

namespace {

bool acceptable(const account::HTTPHead& head) {
    // Letter case as sent: "Image/png" is refused.
    return head.status == 200 && head.contentType && head.contentType->rfind("image/", 0) == 0 &&
           (!head.declaredLength || *head.declaredLength <= VelmoraPortraitLoader::kMaximumBytes);
}

}  // namespace

std::optional<image::RGBImage> VelmoraPortraitLoader::load(const std::string& url, std::stop_token stop,
                                                           const PortraitLoaderNetwork& network) {
    if (!records::VelmoraPersonProfile::safePhotoURL(url)) return std::nullopt;

    // A session of its own per picture: nothing of one exchange outlives it.
    account::AccountHTTPSettings settings;
    settings.maximumResponseBytes = kMaximumBytes;
    settings.connectTimeout = kRequestTimeout;
    settings.idleTimeout = kRequestTimeout;
    settings.totalTimeout = network.wholeExchange;
    settings.publicAddressesOnly = network.publicAddressesOnly;
    if (network.testCertificateAuthorityFile) settings.certificateAuthorityFile = network.testCertificateAuthorityFile;
    settings.testResolve = network.testResolve;
    const account::AccountHTTPSession session(std::move(settings));

    account::HTTPRequest request{url, "GET", {}, std::nullopt, &acceptable};
    account::HTTPResponse response;
    try {
        response = session.send(request, stop);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (response.headRefused || !acceptable({response.status, response.contentType, std::nullopt})) return std::nullopt;
    if (stop.stop_requested()) return std::nullopt;

    // Large JPEGs are decoded at a reduced size that still covers the bound.
    const auto decoded = image::decode(response.body, kMaximumSide);
    if (!decoded) return std::nullopt;
    const image::RGBImage& standing = *decoded;
    const auto [width, height] = image::boundedSize(standing.width, standing.height, kMaximumSide);
    if (width == standing.width && height == standing.height) return standing;
    return image::scaled(standing, width, height);
}

}  // namespace velmora::relationships
