#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vault/local_data_vault_document.h"
#include "vault/local_tolva_trait.h"

namespace velmora::vault {

// One source of the vault, stored under keys equal to the field names, in this order.
struct LocalDataVaultSourceBackup {
    std::string id;  // unique within the vault
    LocalDataVaultSourceKind kind = LocalDataVaultSourceKind::profile;
    std::string title;
    std::string subtitle;
    std::optional<ConnectionProvider> provider;
    Date lastSyncedAt{};
    int recordCount = 0;
    int documentCount = 0;  // as reported by the builder; need not equal documents.size()
    std::string summary;
    std::vector<LocalDataVaultDocument> documents;
    std::optional<nlohmann::ordered_json> rawPayload;
    std::optional<std::vector<LocalTolvaTrait>> interpretedTraits;  // absent means none

    bool operator==(const LocalDataVaultSourceBackup&) const = default;
};

}  // namespace velmora::vault
