#include <QPointer>
#include <algorithm>
#include <chrono>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/display_text.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "vault/local_data_vault_operations.h"
#include "vault/local_data_vault_store.h"

namespace velmora::app {

namespace {

QString vaultSummary(const vault::LocalDataVault* vault) {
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

// The space the vault takes on the disk: the allocated blocks of its encrypted file and of a
// plain file of an earlier version not yet migrated.
QString storageLabel(std::uint64_t allocatedBytes) {
    return QString::fromStdString(vault::localDataVaultStorageLabel(allocatedBytes));
}

}  // namespace

QString WorkspaceFacet::localDataVaultSyncLabel() const {
    if (const auto& vault = state_.localDataVault) {
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        return QStringLiteral("Last synced ") + relativeDateText(vault->syncedAt, std::max(now, vault->syncedAt));
    }
    return model_.isSyncingLocalDataVault() ? QStringLiteral("Syncing local backup\u2026") : QStringLiteral("Never synced");
}

// The summary at once; the size of the vault's files (just written, or loaded) from a worker.
void WorkspaceFacet::refreshVaultTexts() {
    vaultSummary_ = vaultSummary(state_.localDataVault.get());
    if (vaultStorageLabel_.isEmpty()) vaultStorageLabel_ = storageLabel(0);
    measureVaultFile();
}

QCoro::Task<> WorkspaceFacet::measureVaultFile() {
    const quint64 generation = ++vaultTextsGeneration_;
    const auto keys = sessionOwnerKeys();
    std::uint64_t bytes = 0;
    if (state_.localDataVault && !keys.empty() && services_.localDataVaultStore) {
        QPointer<WorkspaceFacet> self(this);
        auto measure = [store = services_.localDataVaultStore, owner = keys.front()]() -> std::uint64_t {
            return store->allocatedBytes(owner);
        };
        bytes = co_await runOnWorker(std::move(measure));
        if (!self) co_return;
    }
    if (generation != vaultTextsGeneration_) co_return;
    vaultStorageLabel_ = storageLabel(bytes);
    Q_EMIT vaultTextsChanged();
}

}  // namespace velmora::app
