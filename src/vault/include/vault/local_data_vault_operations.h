#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/local_data_vault.h"
#include "vault/local_data_vault_store.h"

// The vault work behind the controller's vault members; the controller adds the
// publishing, the busy flags and the messages.
namespace velmora::vault {

inline constexpr std::chrono::seconds kVaultSyncInterval{3600};
inline constexpr std::string_view kLocalDiscordSourceID = "local-discord";

// The vault source id of a life-context source: "local-photos" for photos, otherwise
// "local-life-" followed by the source's case name.
std::string lifeContextVaultSourceID(std::string_view lifeContextSourceName);

// Without force, a sync is skipped while the loaded vault was synced less than an hour ago.
bool shouldSkipVaultSync(const LocalDataVault* loaded, Date now, bool force);

// The vault of a sync: the freshly built vault plus the previous vault's on-device sources
// ("local-" ids) that the build did not make, newest lastSyncedAt first.
LocalDataVault mergeSyncedVault(LocalDataVault built, const std::optional<LocalDataVault>& previous);

// Stores source in the owner's vault (replacing a source with the same id) and returns the
// vault written. The base is the published vault when it is the owner's, else the stored
// one, else a new vault synced now. A stored vault that cannot be read stops the write
// (its error is thrown), so an unreadable file is never overwritten.
LocalDataVault storeVaultSource(const LocalDataVaultStore& store, std::string_view ownerKey,
                                const std::optional<LocalDataVault>& published, LocalDataVaultSourceBackup source,
                                Date now);
// Removes the source of that id from the owner's vault and returns the vault written;
// nullopt (and nothing written) when the owner has no vault.
std::optional<LocalDataVault> removeVaultSource(const LocalDataVaultStore& store, std::string_view ownerKey,
                                                const std::optional<LocalDataVault>& published,
                                                std::string_view sourceID);

// Deletes each (encrypted, legacy) pair in order; the first failure stops the sequence and
// is thrown, files already deleted stay deleted.
void deleteProtectedFilesInOrder(const storage::ProtectedLocalDataStore& store,
                                 const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& files);

// "3 sources • 12 queryable docs • 40 backed-up records", or the no-backup sentence.
std::string localDataVaultSummary(const std::optional<LocalDataVault>& vault);
// "Last synced 5 minutes ago", "Syncing local backup…" or "Never synced".
std::string localDataVaultSyncLabel(const std::optional<LocalDataVault>& vault, bool isSyncing, Date now);
// "12 KB stored locally"; "0 KB stored locally" without a vault.
std::string localDataVaultStorageLabel(std::optional<std::uintmax_t> allocatedBytes);
// A byte count in the file style of the desktop: decimal units, "512 bytes", "12 KB", "1.4 MB".
std::string formatFileByteCount(std::uintmax_t bytes);

// What makes a turn's context private, in the order the execution policy lists its reasons.
struct LocalAnalysisFindings {
    bool privateConversationSource = false;
    bool localOnlyDocument = false;
    bool localConversationHistory = false;
    bool privateWorldModel = false;
    bool thirdPartyPrivateData = false;

    bool remoteEligible() const {
        return !privateConversationSource && !localOnlyDocument && !localConversationHistory && !privateWorldModel &&
               !thirdPartyPrivateData;
    }
    bool operator==(const LocalAnalysisFindings&) const = default;
};
LocalAnalysisFindings localAnalysisFindings(bool laneRequiresLocalModel,
                                            const std::vector<LocalDataVaultDocument>& documents,
                                            bool includesLocalConversationHistory);

}  // namespace velmora::vault

namespace velmora::vault {

struct LocalExportReadLimits;

// The work of the two imports: build the source from the export, then store it in the
// owner's vault. A refused export throws before anything is written.
LocalDataVault importLocalChatGPTExport(const LocalDataVaultStore& store, std::string_view ownerKey,
                                        const std::optional<LocalDataVault>& published,
                                        const std::filesystem::path& file, Date now,
                                        const LocalExportReadLimits& limits);
LocalDataVault importLocalDiscordPackage(const LocalDataVaultStore& store, std::string_view ownerKey,
                                         const std::optional<LocalDataVault>& published,
                                         const std::filesystem::path& package, Date now,
                                         const LocalExportReadLimits& limits);

}  // namespace velmora::vault
