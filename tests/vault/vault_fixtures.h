#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/in_memory_keychain.h"
#include "storage/protected_local_key_provider.h"
#include "test_support/temp_folder.h"
#include "vault/local_data_vault.h"
#include "vault/local_data_vault_store.h"

namespace velmora::vault::test {

inline Date at(int dayOfMonth, int hour = 12) {
    using namespace std::chrono;
    return sys_days{year{2024} / month{5} / day{static_cast<unsigned>(dayOfMonth)}} + hours{hour};
}

inline LocalDataVaultDocument makeDocument(std::string id, LocalDataVaultSourceKind kind, std::string title,
                                           std::string body, std::optional<Date> updatedAt = std::nullopt,
                                           std::string sourceID = "src") {
    LocalDataVaultDocument document;
    document.id = std::move(id);
    document.sourceID = std::move(sourceID);
    document.sourceKind = kind;
    document.sourceTitle = std::string(vault::title(kind));
    document.title = std::move(title);
    document.preview = body.substr(0, 40);
    document.body = std::move(body);
    document.updatedAt = updatedAt;
    return document;
}

inline LocalDataVaultSourceBackup makeSource(std::string id, LocalDataVaultSourceKind kind, Date lastSyncedAt,
                                             std::vector<LocalDataVaultDocument> documents = {}) {
    LocalDataVaultSourceBackup source;
    source.id = std::move(id);
    source.kind = kind;
    source.title = std::string(vault::title(kind));
    source.subtitle = "subtitle";
    source.lastSyncedAt = lastSyncedAt;
    source.documentCount = static_cast<int>(documents.size());
    source.recordCount = source.documentCount;
    source.summary = "summary";
    for (auto& document : documents) document.sourceID = source.id;
    source.documents = std::move(documents);
    return source;
}

// A vault store over an in-memory keychain in a private temporary folder.
struct VaultStoreFixture {
    velmora::test::TempFolder dir;
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    LocalDataVaultStore store{std::make_shared<storage::KeychainProtectedLocalKeyProvider>(keychain),
                              dir / "DataVaults"};
};

}  // namespace velmora::vault::test
