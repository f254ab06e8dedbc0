#include "app/vault/vault_listing.h"

#include <algorithm>

namespace velmora::app {
namespace {

using Kind = vault::LocalDataVaultSourceKind;

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

}  // namespace

std::size_t browseLimit(Kind kind) {
    switch (kind) {
        case Kind::profile:
        case Kind::generatedImages:
        case Kind::memories:
        case Kind::threads:
        case Kind::connectedApp: return 40;
        default: return 24;
    }
}

const vault::LocalDataVaultSourceBackup* selectedVaultSource(const vault::LocalDataVault* vault,
                                                             const std::optional<std::string>& selectedSourceID) {
    if (!vault || !selectedSourceID) return nullptr;
    return vault->source(*selectedSourceID);
}

VaultListing vaultListing(const vault::LocalDataVault* vault, const vault::LocalDataVaultSearchIndex* index,
                          std::string_view searchText, const std::optional<std::string>& selectedSourceID) {
    VaultListing listing;
    if (!isBlank(searchText)) {
        listing.searchMode = true;
        if (vault) listing.documents = index ? index->search(searchText, 8) : vault->search(searchText, 8);
        listing.noMatches = listing.documents.empty();
        if (!listing.noMatches) listing.heading = "Search results";
        return listing;
    }
    if (const auto* source = selectedVaultSource(vault, selectedSourceID)) {
        const std::size_t limit = std::min(browseLimit(source->kind), source->documents.size());
        std::vector<const vault::LocalDataVaultDocument*> newest;
        newest.reserve(source->documents.size());
        for (const auto& document : source->documents) newest.push_back(&document);
        // Missing dates order as the distant past; equal dates keep the stored order.
        auto newer = [](const vault::LocalDataVaultDocument* a, const vault::LocalDataVaultDocument* b) {
            return a->updatedAt.value_or(vault::Date::min()) > b->updatedAt.value_or(vault::Date::min());
        };
        std::partial_sort(newest.begin(), newest.begin() + static_cast<std::ptrdiff_t>(limit), newest.end(),
                          [&](auto* a, auto* b) { return newer(a, b) || (!newer(b, a) && a < b); });
        for (std::size_t i = 0; i < limit; ++i) listing.documents.push_back(*newest[i]);
        if (!listing.documents.empty()) listing.heading = "Browse " + source->title;
        if (listing.documents.size() < source->documents.size()) {
            listing.showingLine = "Showing " + std::to_string(listing.documents.size()) + " of " +
                                  std::to_string(source->documents.size()) +
                                  " docs from this source. Search this source to inspect the rest.";
        }
        return listing;
    }
    if (vault) listing.documents = index ? index->search("", 6) : vault->search("", 6);
    if (!listing.documents.empty()) listing.heading = "Recent vault items";
    return listing;
}

}  // namespace velmora::app
