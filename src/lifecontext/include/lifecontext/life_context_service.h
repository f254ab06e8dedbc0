#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lifecontext/activity_rhythm_tracker.h"
#include "lifecontext/life_context_records.h"
#include "platform/user_defaults.h"
#include "vault/local_data_vault.h"
#include "vault/local_data_vault_store.h"

namespace velmora::lifecontext {

class LocalLifeContextError final : public std::runtime_error {
public:
    enum class Kind { permissionDenied, sourceNotConnected, unavailable, signInRequired };
    static LocalLifeContextError permissionDenied(LocalLifeContextSource source);
    static LocalLifeContextError sourceNotConnected(LocalLifeContextSource source);
    static LocalLifeContextError unavailable(const std::string& message);
    static LocalLifeContextError signInRequired();

    Kind kind() const noexcept { return kind_; }
    std::optional<LocalLifeContextSource> source() const noexcept { return source_; }

private:
    LocalLifeContextError(Kind kind, std::optional<LocalLifeContextSource> source, const std::string& message)
        : std::runtime_error(message), kind_(kind), source_(source) {}
    Kind kind_;
    std::optional<LocalLifeContextSource> source_;
};

// Where the sources are read on this computer.
struct LifeContextLocations {
    std::filesystem::path home;
    std::filesystem::path dataHome;
    std::filesystem::path configHome;
    std::filesystem::path privateCopies;  // 0700 folder for browser database copies
    std::vector<std::filesystem::path> chosenCalendarFiles;
    std::vector<std::filesystem::path> chosenContactFiles;
    std::vector<std::filesystem::path> chosenMailFolders;

    // The user's XDG folders; copies under the application's cache folder.
    static LifeContextLocations standard();
};

// The one entry point to the seven sources: access states, per-owner switches in the user
// defaults, reads and builds. It stores nothing but the two flags per owner and source; the
// built vault source goes into the vault through the vault's own operations.
class LocalLifeContextService {
public:
    using Clock = std::function<Date()>;

    LocalLifeContextService(std::shared_ptr<platform::UserDefaults> defaults, LifeContextLocations locations,
                            std::shared_ptr<LocalActivityRhythmTracker> tracker, Clock clock = records::currentDate);

    LocalLifeContextAccessState accessState(LocalLifeContextSource source, const std::optional<std::string>& ownerKey) const;
    // Blocking; called off the main thread.
    vault::LocalDataVaultSourceBackup connect(LocalLifeContextSource source, const std::string& ownerKey);
    vault::LocalDataVaultSourceBackup refresh(LocalLifeContextSource source, const std::string& ownerKey);
    void disconnect(LocalLifeContextSource source, const std::string& ownerKey);
    void resumeActivityIfEnabled(const std::optional<std::string>& ownerKey);
    void stopActivityTracking();
    void deleteAll(const std::string& ownerKey);
    // Removes the owner's activity ledger (encrypted and legacy files); a failed removal is thrown.
    void deleteActivityLedger(const std::string& ownerKey);
    // The folder whose permissions govern the source: where a refused source is repaired.
    std::filesystem::path folderOf(LocalLifeContextSource source) const;

    // connect / refresh, then the source stored in the owner's vault (replacing the source of
    // its id); returns the vault written.
    vault::LocalDataVault connectIntoVault(LocalLifeContextSource source, const std::string& ownerKey,
                                           const vault::LocalDataVaultStore& store,
                                           const std::optional<vault::LocalDataVault>& published);
    vault::LocalDataVault refreshIntoVault(LocalLifeContextSource source, const std::string& ownerKey,
                                           const vault::LocalDataVaultStore& store,
                                           const std::optional<vault::LocalDataVault>& published);

    // Files the user chose in the file dialog for a source whose usual store is missing: .ics
    // files for calendar and reminders, .vcf files for contacts. Remembered, read beside the
    // usual store; an empty list forgets them.
    void chooseFiles(LocalLifeContextSource source, const std::vector<std::filesystem::path>& files);
    static std::string chosenFilesKey(LocalLifeContextSource source);

    static std::string enabledKey(LocalLifeContextSource source, const std::string& ownerKey);
    static std::string permissionDeniedKey(LocalLifeContextSource source, const std::string& ownerKey);

    // The platform readers (public for the benchmark and tests).
    vault::LocalDataVaultSourceBackup calendarSource() const;
    vault::LocalDataVaultSourceBackup remindersSource() const;
    vault::LocalDataVaultSourceBackup contactsSource() const;
    vault::LocalDataVaultSourceBackup photosSource(std::size_t limit) const;
    vault::LocalDataVaultSourceBackup mailSource() const;
    vault::LocalDataVaultSourceBackup browserHistorySource() const;

private:
    enum class StoreAccess { granted, denied, missing };
    StoreAccess storeAccess(LocalLifeContextSource source) const;
    std::string missingStoreMessage(LocalLifeContextSource source) const;
    std::vector<std::filesystem::path> calendarFiles() const;
    std::vector<std::filesystem::path> contactFiles() const;
    std::vector<std::filesystem::path> chosenFiles(LocalLifeContextSource source) const;
    bool flag(const std::string& key) const;
    void setFlag(const std::string& key, bool value);
    vault::LocalDataVaultSourceBackup read(LocalLifeContextSource source, const std::string& ownerKey, bool connecting);
    vault::LocalDataVaultSourceBackup activitySource(const std::string& ownerKey, bool connecting);

    std::shared_ptr<platform::UserDefaults> defaults_;
    LifeContextLocations locations_;
    std::shared_ptr<LocalActivityRhythmTracker> tracker_;
    Clock clock_;
};

}  // namespace velmora::lifecontext
