#include <filesystem>
#include <algorithm>
#include <chrono>
#include <system_error>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/display_text.h"
#include "app/workspace/workspace_facet.h"
#include "vault/local_data_vault_store.h"

namespace velmora::app {

QString WorkspaceFacet::localDataVaultSummary() const {
    const auto& vault = state_.localDataVault;
    if (!vault) {
        return QStringLiteral(
            "No on-device backup yet. Sync to store your profile, memories, threads, and linked app payloads locally.");
    }
    long long documents = 0;
    long long records = 0;
    for (const auto& source : vault->sources) {
        documents += source.documentCount;
        records += source.recordCount;
    }
    return QStringLiteral("%1 sources \u2022 %2 queryable docs \u2022 %3 backed-up records")
        .arg(vault->sources.size())
        .arg(documents)
        .arg(records);
}

QString WorkspaceFacet::localDataVaultSyncLabel() const {
    if (const auto& vault = state_.localDataVault) {
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        return QStringLiteral("Last synced ") + relativeDateText(vault->syncedAt, std::max(now, vault->syncedAt));
    }
    return model_.isSyncingLocalDataVault() ? QStringLiteral("Syncing local backup\u2026") : QStringLiteral("Never synced");
}

QString WorkspaceFacet::localDataVaultStorageLabel() const {
    std::uint64_t bytes = 0;
    const auto keys = sessionOwnerKeys();
    if (state_.localDataVault && !keys.empty() && services_.localDataVaultStore) {
        std::error_code error;
        const auto size = std::filesystem::file_size(services_.localDataVaultStore->encryptedVaultURL(keys.front()), error);
        if (!error) bytes = size;
    }
    return fileSizeText(bytes) + QStringLiteral(" stored locally");
}

}  // namespace velmora::app
