#include "vault/local_data_vault_operations.h"

#include "records/number_text.h"
#include "records/relative_date.h"

#include <algorithm>
#include <cmath>
#include <memory>


namespace velmora::vault {
namespace {

LocalDataVault baseVault(const LocalDataVaultStore& store, std::string_view ownerKey,
                         const std::optional<LocalDataVault>& published, Date now) {
    if (published && published->ownerKey == ownerKey) return *published;
    if (auto stored = store.load(ownerKey)) return *stored;
    return LocalDataVault{std::string(ownerKey), now, {}};
}

}  // namespace

std::string lifeContextVaultSourceID(std::string_view lifeContextSourceName) {
    if (lifeContextSourceName == "photos") return "local-photos";
    return "local-life-" + std::string(lifeContextSourceName);
}

bool shouldSkipVaultSync(const LocalDataVault* loaded, Date now, bool force) {
    if (force || !loaded) return false;
    return now - loaded->syncedAt < kVaultSyncInterval;
}

LocalDataVault mergeSyncedVault(LocalDataVault built, const std::optional<LocalDataVault>& previous) {
    if (previous) {
        for (const auto& source : previous->sources) {
            if (!source.id.starts_with(kLocalSourcePrefix) || built.source(source.id)) continue;
            built.sources.push_back(source);
        }
    }
    sortSourcesNewestFirst(built.sources);
    return built;
}

LocalDataVault storeVaultSource(const LocalDataVaultStore& store, std::string_view ownerKey,
                                const std::optional<LocalDataVault>& published, LocalDataVaultSourceBackup source,
                                Date now) {
    LocalDataVault vault = baseVault(store, ownerKey, published, now).replacingSource(std::move(source));
    store.save(vault);
    return vault;
}

std::optional<LocalDataVault> removeVaultSource(const LocalDataVaultStore& store, std::string_view ownerKey,
                                                const std::optional<LocalDataVault>& published,
                                                std::string_view sourceID) {
    std::optional<LocalDataVault> base;
    if (published && published->ownerKey == ownerKey) base = published;
    else base = store.load(ownerKey);
    if (!base) return std::nullopt;
    LocalDataVault vault = base->removingSource(sourceID);
    store.save(vault);
    return vault;
}

void deleteProtectedFilesInOrder(const storage::ProtectedLocalDataStore& store,
                                 const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& files) {
    for (const auto& [encrypted, legacy] : files) store.deleteFiles(encrypted, legacy);
}

std::string localDataVaultSummary(const std::optional<LocalDataVault>& vault) {
    if (!vault) {
        return "No on-device backup yet. Sync to store your profile, memories, threads, and linked app payloads "
               "locally.";
    }
    long long documents = 0;
    long long records = 0;
    for (const auto& source : vault->sources) {
        documents += source.documentCount;
        records += source.recordCount;
    }
    return std::to_string(vault->sources.size()) + " sources • " + std::to_string(documents) + " queryable docs • " +
           std::to_string(records) + " backed-up records";
}

std::string localDataVaultSyncLabel(const std::optional<LocalDataVault>& vault, bool isSyncing, Date now) {
    if (vault) return "Last synced " + records::relativeDateText(vault->syncedAt, now);
    return isSyncing ? "Syncing local backup…" : "Never synced";
}

std::string formatFileByteCount(std::uintmax_t bytes) {
    if (bytes == 0) return "0 KB";
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"KB", "MB", "GB", "TB", "PB"};
    const int decimals[] = {0, 1, 2, 2, 2};
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    while (value >= 999.5 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    std::string number = records::text::fixed(value, decimals[unit]);
    // "1.0 MB" reads as "1 MB"
    if (decimals[unit] > 0) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
    }
    return number + " " + units[unit];
}

std::string localDataVaultStorageLabel(std::optional<std::uintmax_t> allocatedBytes) {
    return formatFileByteCount(allocatedBytes.value_or(0)) + " stored locally";
}

LocalAnalysisFindings localAnalysisFindings(bool laneRequiresLocalModel,
                                            const std::vector<LocalDataVaultDocument>& documents,
                                            bool includesLocalConversationHistory) {
    auto hasTag = [](const LocalDataVaultDocument& d, std::string_view tag) {
        return std::find(d.tags.begin(), d.tags.end(), tag) != d.tags.end();
    };
    LocalAnalysisFindings findings;
    findings.privateConversationSource = laneRequiresLocalModel;
    findings.localOnlyDocument = std::any_of(documents.begin(), documents.end(), [](const auto& d) { return d.isLocalOnly(); });
    findings.localConversationHistory = includesLocalConversationHistory;
    findings.privateWorldModel = std::any_of(documents.begin(), documents.end(), [&](const auto& d) {
        return d.sourceID == "local-world-model" || hasTag(d, "world-model");
    });
    findings.thirdPartyPrivateData =
        std::any_of(documents.begin(), documents.end(), [&](const auto& d) { return hasTag(d, "third-party"); });
    return findings;
}

}  // namespace velmora::vault

#include "vault/local_export_import.h"

namespace velmora::vault {

LocalDataVault importLocalChatGPTExport(const LocalDataVaultStore& store, std::string_view ownerKey,
                                        const std::optional<LocalDataVault>& published,
                                        const std::filesystem::path& file, Date now,
                                        const LocalExportReadLimits& limits) {
    return storeVaultSource(store, ownerKey, published, LocalChatGPTExportImporter::importFile(file, now, limits), now);
}

LocalDataVault importLocalDiscordPackage(const LocalDataVaultStore& store, std::string_view ownerKey,
                                         const std::optional<LocalDataVault>& published,
                                         const std::filesystem::path& package, Date now,
                                         const LocalExportReadLimits& limits) {
    return storeVaultSource(store, ownerKey, published,
                            LocalDiscordPackageImporter::importPackage(package, now, limits), now);
}

}  // namespace velmora::vault
