#pragma once
#include <string>

#include "records/json_coding.h"

namespace velmora::wallet::test {

using records::Json;

// A safe offer: music and privacy facets, one match and half coverage required.
inline Json offerJSON(const std::string& id, Json facets = Json::array({"interest:music_taste", "value:privacy_first"}),
                      std::int64_t minimumMatches = 1, std::int64_t minimumCoverageBps = 5000) {
    return Json{{"id", id},
                {"policyId", "policy-" + id},
                {"brandName", "Brand " + id},
                {"headline", "Headline " + id},
                {"body", "Body"},
                {"cta", "Open"},
                {"destinationUrl", "https://sponsor.example/" + id},
                {"destinationSafety", {{"status", "verified"}, {"label", "Checked"}}},
                {"policy",
                 {{"vocabularyVersion", "v1"},
                  {"targetFacets", facets},
                  {"minimumMatches", minimumMatches},
                  {"minimumCoverageBps", minimumCoverageBps},
                  {"restrictedCategoriesExcluded", true}}},
                {"proof", {{"mode", "local_match_only"}, {"cryptographicVerifierAvailable", false}, {"disclosure", Json::array()}}},
                {"preview", false},
                {"updatedAt", "2025-01-02T03:04:05Z"}};
}

inline Json catalogJSON(Json offers) {
    return Json{{"version", "velmora-local-offer-catalog.v1"},
                {"revision", "r7"},
                {"targetingMode", "download_then_match_on_device"},
                {"offers", std::move(offers)},
                {"privacy",
                 {{"viewerIdentityRequired", false},
                  {"viewerTraitsRequested", false},
                  {"localDataUploaded", false},
                  {"catalogRequestMayRevealNetworkMetadata", true},
                  {"note", "Generic"}}},
                {"proof", {{"status", "unverified"}, {"protocol", "none"}, {"note", "Local only"}}},
                {"restrictions", Json::array({"no-health"})},
                {"updatedAt", "2025-02-01T00:00:00+01:00"}};
}

}  // namespace velmora::wallet::test
