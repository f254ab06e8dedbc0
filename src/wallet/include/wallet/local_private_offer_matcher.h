#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vault/local_data_vault.h"
#include "wallet/local_private_offer_catalog.h"

namespace velmora::wallet {

// The coarse interest facets seen in the local-only documents of the vault.
struct LocalPrivateOfferSignalSnapshot {
    std::set<std::string> facets;
    std::map<std::string, std::string> reasonsByFacet;
    // At most 4 distinct source titles per facet, in ascending order.
    std::map<std::string, std::vector<std::string>> sourceTitlesByFacet;
    int documentsConsidered = 0;

    static LocalPrivateOfferSignalSnapshot empty() { return {}; }
    bool operator==(const LocalPrivateOfferSignalSnapshot&) const = default;
};

// An offer whose target facets are covered well enough by the signals.
struct LocalPrivateOfferMatch {
    LocalPrivateOffer offer;
    std::vector<std::string> matchedFacets;      // in the offer's order
    std::vector<std::string> localReasons;       // the matched facets' reasons, in that order
    std::vector<std::string> localSourceTitles;  // union of their titles, ascending, no repeats
    double coverage = 0;                         // matched / target facets

    const std::string& id() const { return offer.id; }
    // Labels of the matched facets in order; identifiers outside the table are skipped.
    std::vector<std::string> facetLabels() const;
    bool operator==(const LocalPrivateOfferMatch&) const = default;
};

// Matches the generic offer catalog against facets of local data, entirely on the device.
// Both operations are pure and may run on any thread.
class LocalPrivateOfferMatcher {
public:
    static constexpr std::size_t kMaximumDocuments = 600;
    static constexpr std::size_t kCharactersPerDocument = 4000;

    static LocalPrivateOfferSignalSnapshot signals(const vault::LocalDataVault* vault);
    static std::vector<LocalPrivateOfferMatch> matches(const LocalPrivateOfferCatalog& catalog,
                                                       const LocalPrivateOfferSignalSnapshot& signals);

    // The facet table: 30 identifiers such as "interest:music_taste".
    static bool isFacetIdentifier(std::string_view identifier);
    static std::optional<std::string> facetLabel(std::string_view identifier);
    static std::vector<std::string> facetIdentifiers();

    // Whether the lower-cased text holds the term as the matcher looks for it: a term with
    // a space or "-" as a plain substring, any other as a whole word (no [a-z0-9] beside it).
    static bool containsTerm(std::string_view lowercasedText, std::string_view term);
};

}  // namespace velmora::wallet
