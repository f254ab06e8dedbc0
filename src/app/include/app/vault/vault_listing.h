#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/local_data_vault.h"
#include "vault/local_data_vault_search.h"

// What the vault browser lists for a search text and a picked source: plain values the
// vault facet computes off the main thread and publishes.
namespace velmora::app {

struct VaultListing {
    bool searchMode = false;
    std::string heading;  // empty when the area shows nothing (or only the no-matches text)
    std::vector<vault::LocalDataVaultDocument> documents;
    std::string showingLine;  // "Showing 24 of 90 docs from this source. ..." or empty
    bool noMatches = false;

    bool operator==(const VaultListing&) const = default;
};

// How many of a picked source's newest documents the browser lists: 24 for the on-device and
// per-record kinds, 40 for the account's broad ones (profile, generatedImages, memories,
// threads, connectedApp).
std::size_t browseLimit(vault::LocalDataVaultSourceKind kind);

// The picked source, or none when nothing is picked or the id names no source any more.
const vault::LocalDataVaultSourceBackup* selectedVaultSource(const vault::LocalDataVault* vault,
                                                             const std::optional<std::string>& selectedSourceID);

// A search text that is not blank lists the search's best eight, as typed (the search trims);
// otherwise the picked source's newest documents up to its limit, or the vault's six newest.
VaultListing vaultListing(const vault::LocalDataVault* vault, const vault::LocalDataVaultSearchIndex* index,
                          std::string_view searchText, const std::optional<std::string>& selectedSourceID);

}  // namespace velmora::app
