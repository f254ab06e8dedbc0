#pragma once
#include <string>

#include "vault/local_data_vault.h"

namespace velmora::wallet::test {

using vault::LocalDataVaultDocument;
using vault::LocalDataVaultSourceKind;

inline vault::Date dayOf(int day) { return vault::Date{} + std::chrono::hours(24 * (19000 + day)); }

inline LocalDataVaultDocument document(std::string id, LocalDataVaultSourceKind kind, std::string sourceTitle,
                                       std::string body, std::optional<vault::Date> updatedAt = std::nullopt) {
    LocalDataVaultDocument d;
    d.id = std::move(id);
    d.sourceID = "source-" + d.id;
    d.sourceKind = kind;
    d.sourceTitle = std::move(sourceTitle);
    d.title = "";
    d.body = std::move(body);
    d.updatedAt = updatedAt;
    return d;
}

// A vault with one source holding the documents in order.
inline vault::LocalDataVault vaultOf(std::vector<LocalDataVaultDocument> documents) {
    vault::LocalDataVault v;
    v.ownerKey = "owner-a";
    vault::LocalDataVaultSourceBackup source;
    source.id = "local-mail";
    source.kind = LocalDataVaultSourceKind::mail;
    source.documents = std::move(documents);
    v.sources.push_back(std::move(source));
    return v;
}

}  // namespace velmora::wallet::test
