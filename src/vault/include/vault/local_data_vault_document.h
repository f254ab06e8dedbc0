#pragma once
#include <optional>
#include <string>
#include <vector>

#include "vault/connection_provider.h"
#include "vault/local_data_vault_source_kind.h"
#include "vault/vault_date.h"

namespace velmora::vault {

// Prefix of the ids of sources (and documents' sourceID) that live only on this device.
inline constexpr std::string_view kLocalSourcePrefix = "local-";

// One retrievable text unit of the vault, the common context document.
struct LocalDataVaultDocument {
    std::string id;
    std::string sourceID;
    LocalDataVaultSourceKind sourceKind = LocalDataVaultSourceKind::profile;
    std::string sourceTitle;
    std::optional<ConnectionProvider> provider;
    std::string title;
    std::optional<std::string> subtitle;
    std::string preview;
    std::string body;
    std::vector<std::string> tags;
    std::optional<Date> updatedAt;  // missing dates order as the distant past

    // True when the data stays on this device: a "local-" source id, the call-transcript
    // provider, or one of the on-device source kinds.
    bool isLocalOnly() const;
    // sourceTitle, the provider's label, title, subtitle, preview, body and the tags,
    // joined by single spaces; absent optional values are skipped, empty texts are not.
    std::string searchableText() const;

    bool operator==(const LocalDataVaultDocument&) const = default;
};

// The kinds whose documents never leave the device.
bool isOnDeviceDocumentKind(LocalDataVaultSourceKind kind);

}  // namespace velmora::vault
