#include "wallet/local_private_offer_catalog.h"

#include "url_text.h"

namespace velmora::wallet {

namespace {

using records::DecodingError;
using records::Json;
using records::ObjectReader;

std::vector<std::string> strings(const ObjectReader& object, std::string_view key) {
    return object.list(key, [](const Json& value, std::string_view path) { return records::readString(value, path); });
}

std::optional<records::Date> optionalDate(const ObjectReader& object, std::string_view key) {
    const Json* value = object.optional(key);
    if (!value) return std::nullopt;
    return records::readISO8601(*value, object.pathTo(key));
}

}  // namespace

LocalPrivateOffer LocalPrivateOffer::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    LocalPrivateOffer offer;
    offer.id = object.string("id");
    offer.policyId = object.string("policyId");
    offer.brandName = object.string("brandName");
    offer.headline = object.string("headline");
    offer.body = object.string("body");
    offer.cta = object.string("cta");
    offer.destinationUrl = object.string("destinationUrl");
    if (!isURLReference(offer.destinationUrl)) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, object.pathTo("destinationUrl"), "Invalid URL string.");
    }
    {
        const ObjectReader safety(object.required("destinationSafety"), object.pathTo("destinationSafety"));
        offer.destinationSafety = {safety.string("status"), safety.optionalString("label")};
    }
    {
        const ObjectReader policy(object.required("policy"), object.pathTo("policy"));
        offer.policy = {policy.string("vocabularyVersion"), strings(policy, "targetFacets"), policy.int64("minimumMatches"),
                        policy.int64("minimumCoverageBps"), policy.boolean("restrictedCategoriesExcluded")};
    }
    {
        const ObjectReader proof(object.required("proof"), object.pathTo("proof"));
        offer.proof = {proof.string("mode"), proof.boolean("cryptographicVerifierAvailable"), strings(proof, "disclosure")};
    }
    offer.preview = object.boolean("preview");
    offer.updatedAt = optionalDate(object, "updatedAt");
    return offer;
}

LocalPrivateOfferCatalog LocalPrivateOfferCatalog::fromJSON(const Json& json) {
    const ObjectReader object(json, "");
    LocalPrivateOfferCatalog catalog;
    catalog.version = object.string("version");
    catalog.revision = object.string("revision");
    catalog.targetingMode = object.string("targetingMode");
    catalog.offers = object.list("offers", &LocalPrivateOffer::fromJSON);
    {
        const ObjectReader privacy(object.required("privacy"), object.pathTo("privacy"));
        catalog.privacy = {privacy.boolean("viewerIdentityRequired"), privacy.boolean("viewerTraitsRequested"),
                           privacy.boolean("localDataUploaded"),
                           privacy.boolean("catalogRequestMayRevealNetworkMetadata"), privacy.string("note")};
    }
    {
        const ObjectReader proof(object.required("proof"), object.pathTo("proof"));
        catalog.proof = {proof.string("status"), proof.optionalString("protocol"), proof.string("note")};
    }
    catalog.restrictions = strings(object, "restrictions");
    catalog.updatedAt = optionalDate(object, "updatedAt");
    return catalog;
}

}  // namespace velmora::wallet
