#pragma once
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vault/local_data_vault_source_backup.h"

namespace velmora::vault {

enum class UnifiedDataSourceLocation { onThisDevice, velmoraCloud };

// One row of the merged list of the device vault's and the account's data sources.
struct UnifiedDataSourceSummary {
    std::string id;
    std::string title;
    std::optional<ConnectionProvider> provider;
    std::set<UnifiedDataSourceLocation> locations;
    std::string detail;
    int documentCount = 0;

    bool operator==(const UnifiedDataSourceSummary&) const = default;
};

class UnifiedDataSourceBuilder final {
public:
    // Rows for the providers linked on the account (by label) merged with the vault's
    // sources; on-device rows first, then by title (localized, case-insensitive). Pure.
    static std::vector<UnifiedDataSourceSummary> build(const std::vector<std::string>& velmoraConnectedSourceLabels,
                                                       const std::vector<LocalDataVaultSourceBackup>& vaultSources);
    // Trimmed, lower-cased, every blank replaced by "-".
    static std::string slug(const std::string& text);
};

}  // namespace velmora::vault
