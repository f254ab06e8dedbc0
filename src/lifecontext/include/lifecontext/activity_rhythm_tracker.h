#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lifecontext/active_window_source.h"
#include "lifecontext/life_context_records.h"
#include "storage/protected_local_data_store.h"

namespace velmora::lifecontext {

// Measures, for one owner at a time, how long each application stays in front and adds the
// time per application and day to the owner's encrypted ledger. Only application names,
// identifiers, day keys and durations are kept; the application's own windows never count.
// Thread-safe: the window source and the timer call in from their own threads.
class LocalActivityRhythmTracker {
public:
    using Clock = std::function<Date()>;
    static constexpr std::string_view kPurpose = "activity-rhythm";
    static constexpr std::chrono::seconds kCheckpointInterval{60};
    // A span longer than two timer periods means the timer could not run (the machine slept);
    // only this much of it is counted.
    static constexpr std::chrono::seconds kLongestSpan{120};
    static constexpr int kRetentionDays = 31;

    // windows may be null (no way to know the active window here): the tracker then records
    // nothing and the activity source reports kActivityUnavailableMessage.
    LocalActivityRhythmTracker(std::shared_ptr<storage::ProtectedLocalDataStore> store, std::filesystem::path ledgerDirectory,
                               std::shared_ptr<ActiveWindowSource> windows, std::shared_ptr<CheckpointTimer> timer,
                               Clock clock, std::string ownIdentifier);
    ~LocalActivityRhythmTracker();

    bool isAvailable() const { return windows_ != nullptr; }
    void start(const std::string& ownerKey);
    void stop();
    // Records the span in front up to now and restarts it at now.
    void checkpoint();
    std::optional<std::string> activeOwnerKey() const;

    std::vector<LocalActivityContextEntry> loadLedger(const std::string& ownerKey) const;
    void saveLedger(const std::vector<LocalActivityContextEntry>& entries, const std::string& ownerKey) const;
    void deleteLedger(const std::string& ownerKey) const;
    std::filesystem::path encryptedLedgerURL(const std::string& ownerKey) const;
    std::filesystem::path legacyLedgerURL(const std::string& ownerKey) const;

private:
    struct ActiveApp {
        std::string name;
        std::optional<std::string> identifier;
        Date startedAt;
    };
    void checkpointLocked(Date at);
    void beginTracking(const std::optional<ActiveApplication>& app, Date at);
    void recordActiveApp(Date end);
    void didActivate(const std::optional<ActiveApplication>& app);

    std::shared_ptr<storage::ProtectedLocalDataStore> store_;
    std::filesystem::path ledgerDirectory_;
    std::shared_ptr<ActiveWindowSource> windows_;
    std::shared_ptr<CheckpointTimer> timer_;
    Clock clock_;
    std::string ownIdentifier_;

    mutable std::recursive_mutex mutex_;
    std::optional<std::string> activeOwnerKey_;
    std::optional<ActiveApp> activeApp_;
    bool isObserving_ = false;
};

}  // namespace velmora::lifecontext
