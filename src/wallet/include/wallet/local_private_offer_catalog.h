#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/dates.h"
#include "records/json_coding.h"

namespace velmora::wallet {

// One sponsored offer of the generic catalog, with its targeting policy in the matcher's
// facet vocabulary. Decoded only; never stored.
struct LocalPrivateOffer {
    struct DestinationSafety {
        std::string status;
        std::optional<std::string> label;
        bool operator==(const DestinationSafety&) const = default;
    };
    struct Policy {
        std::string vocabularyVersion;
        std::vector<std::string> targetFacets;
        std::int64_t minimumMatches = 0;
        std::int64_t minimumCoverageBps = 0;
        bool restrictedCategoriesExcluded = false;
        bool operator==(const Policy&) const = default;
    };
    struct Proof {
        std::string mode;
        bool cryptographicVerifierAvailable = false;
        std::vector<std::string> disclosure;
        bool operator==(const Proof&) const = default;
    };

    std::string id;
    std::string policyId;
    std::string brandName;
    std::string headline;
    std::string body;
    std::string cta;
    std::string destinationUrl;  // parses as a URL reference
    DestinationSafety destinationSafety;
    Policy policy;
    Proof proof;
    bool preview = false;
    std::optional<records::Date> updatedAt;

    static LocalPrivateOffer fromJSON(const records::Json& json, std::string_view path);
    bool operator==(const LocalPrivateOffer&) const = default;
};

// The downloaded offer catalog. Unknown keys are ignored at every level; one malformed
// offer fails the whole document with records::DecodingError.
struct LocalPrivateOfferCatalog {
    struct PrivacyBoundary {
        bool viewerIdentityRequired = false;
        bool viewerTraitsRequested = false;
        bool localDataUploaded = false;
        bool catalogRequestMayRevealNetworkMetadata = false;
        std::string note;
        bool operator==(const PrivacyBoundary&) const = default;
    };
    struct ProofStatus {
        std::string status;
        std::optional<std::string> protocolName;  // JSON key "protocol"
        std::string note;
        bool operator==(const ProofStatus&) const = default;
    };

    std::string version;
    std::string revision;
    std::string targetingMode;
    std::vector<LocalPrivateOffer> offers;
    PrivacyBoundary privacy;
    ProofStatus proof;
    std::vector<std::string> restrictions;
    std::optional<records::Date> updatedAt;

    static LocalPrivateOfferCatalog fromJSON(const records::Json& json);
    bool operator==(const LocalPrivateOfferCatalog&) const = default;
};

}  // namespace velmora::wallet
