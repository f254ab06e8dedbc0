#include "wallet/local_private_offer_catalog_service.h"

#include <algorithm>
#include <set>

#include "capped_https_get.h"
#include "url_text.h"
#include "wallet/local_private_offer_matcher.h"

namespace velmora::wallet {

namespace {

using Error = LocalPrivateOfferCatalogError;

constexpr std::string_view kUnreadable = "Tolva could not safely read this private-offer catalog. Nothing was matched or shared.";

}  // namespace

LocalPrivateOfferCatalogError::LocalPrivateOfferCatalogError(Kind kind, int status, const std::string& message)
    : std::runtime_error(message), kind_(kind), status_(status) {}

LocalPrivateOfferCatalogError LocalPrivateOfferCatalogError::httpFailure(int status) {
    return {Kind::httpFailure, status, "Private offers are taking a moment. No personal data was sent\u2014try again later."};
}
LocalPrivateOfferCatalogError LocalPrivateOfferCatalogError::invalidResponse() {
    return {Kind::invalidResponse, 0, std::string(kUnreadable)};
}
LocalPrivateOfferCatalogError LocalPrivateOfferCatalogError::responseTooLarge() {
    return {Kind::responseTooLarge, 0,
            "The offer catalog was larger than Tolva Local accepts. Nothing was matched or shared."};
}
LocalPrivateOfferCatalogError LocalPrivateOfferCatalogError::incompatibleCatalog() {
    return {Kind::incompatibleCatalog, 0, std::string(kUnreadable)};
}
LocalPrivateOfferCatalogError LocalPrivateOfferCatalogError::privacyBoundaryChanged() {
    return {Kind::privacyBoundaryChanged, 0,
            "The offer catalog asked for more data than Tolva Local allows, so Tolva closed the door."};
}

LocalPrivateOfferCatalogService::LocalPrivateOfferCatalogService(
    std::string catalogURL, std::optional<std::filesystem::path> testCertificateAuthorityFile,
    std::chrono::milliseconds wholeExchange)
    : session_(makeCappedSession(kMaximumResponseBytes, std::move(testCertificateAuthorityFile), wholeExchange)),
      catalogURL_(std::move(catalogURL)) {}

LocalPrivateOfferCatalog LocalPrivateOfferCatalogService::fetchCatalog(std::stop_token stop) const {
    if (!isHTTPSWithoutQuery(catalogURL_)) throw Error::invalidResponse();
    const CappedResponse response = cappedGet(*session_, kMaximumResponseBytes, catalogURL_, stop);
    if (response.status != 0 && response.status != 200) throw Error::httpFailure(static_cast<int>(response.status));
    if (response.tooLarge) throw Error::responseTooLarge();

    LocalPrivateOfferCatalog catalog;
    try {
        catalog = LocalPrivateOfferCatalog::fromJSON(records::parseJSON(response.body));
    } catch (const std::exception&) {
        throw Error::invalidResponse();
    }
    if (catalog.version != "velmora-local-offer-catalog.v1") throw Error::incompatibleCatalog();
    if (catalog.targetingMode != "download_then_match_on_device") throw Error::incompatibleCatalog();
    if (catalog.offers.size() > kMaximumOffers) throw Error::incompatibleCatalog();
    if (catalog.privacy.viewerIdentityRequired || catalog.privacy.viewerTraitsRequested ||
        catalog.privacy.localDataUploaded) {
        throw Error::privacyBoundaryChanged();
    }
    std::erase_if(catalog.offers, [](const LocalPrivateOffer& offer) { return !isSafeOffer(offer); });
    return catalog;
}

bool LocalPrivateOfferCatalogService::isSafeOffer(const LocalPrivateOffer& offer) {
    if (offer.id.empty() || offer.policyId.empty() || offer.brandName.empty() || offer.headline.empty()) return false;
    if (urlScheme(offer.destinationUrl) != "https") return false;
    if (offer.destinationSafety.status == "blocked") return false;
    const auto& policy = offer.policy;
    if (!policy.restrictedCategoriesExcluded) return false;
    const auto& facets = policy.targetFacets;
    if (facets.empty() || facets.size() > 16) return false;
    if (std::set<std::string>(facets.begin(), facets.end()).size() != facets.size()) return false;
    if (!std::all_of(facets.begin(), facets.end(), &LocalPrivateOfferMatcher::isFacetIdentifier)) return false;
    if (policy.minimumMatches < 1 || policy.minimumMatches > static_cast<std::int64_t>(facets.size())) return false;
    if (policy.minimumCoverageBps < 1 || policy.minimumCoverageBps > 10000) return false;
    return offer.proof.mode == "local_match_only" && !offer.proof.cryptographicVerifierAvailable &&
           offer.proof.disclosure.empty();
}

}  // namespace velmora::wallet
