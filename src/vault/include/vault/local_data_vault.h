#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/local_data_vault_source_backup.h"

namespace velmora::vault {

struct LocalDataVaultRetrievalRequest;
struct LocalDataVaultSearchResult;

// The personal data vault of one owner.
struct LocalDataVault {
    std::string ownerKey;
    Date syncedAt{};
    // Stored order. Operations that add or replace a source keep it sorted by
    // lastSyncedAt, newest first (stable).
    std::vector<LocalDataVaultSourceBackup> sources;

    // Every source's documents concatenated in source order.
    std::vector<LocalDataVaultDocument> documents() const;
    // The first source of kind tolvaRead, if any.
    const LocalDataVaultSourceBackup* tolvaReadBackup() const;
    const LocalDataVaultSourceBackup* firstSource(LocalDataVaultSourceKind kind) const;
    const LocalDataVaultSourceBackup* source(std::string_view id) const;

    // Ranked retrieval for a turn; see LocalDataVaultSearchIndex for the rule.
    std::vector<LocalDataVaultSearchResult> retrieve(const LocalDataVaultRetrievalRequest& plan,
                                                     std::optional<int> limit = std::nullopt) const;
    // The vault browser's search: a blank query lists every document newest first.
    std::vector<LocalDataVaultDocument> search(std::string_view query, int limit) const;

    // A copy with the source stored in place of a source with the same id, then sources
    // re-sorted by lastSyncedAt, newest first (stable).
    LocalDataVault replacingSource(LocalDataVaultSourceBackup source) const;
    // A copy without the source of that id (other sources keep their order).
    LocalDataVault removingSource(std::string_view id) const;

    bool operator==(const LocalDataVault&) const = default;
};

// Sorts sources by lastSyncedAt, newest first, keeping the order of equal dates.
void sortSourcesNewestFirst(std::vector<LocalDataVaultSourceBackup>& sources);

}  // namespace velmora::vault
