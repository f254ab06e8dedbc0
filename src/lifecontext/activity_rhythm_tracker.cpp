#include "lifecontext/activity_rhythm_tracker.h"

#include <unistd.h>

#include <algorithm>

#include "date_wording.h"
#include "records/text.h"

namespace velmora::lifecontext {

LocalActivityRhythmTracker::LocalActivityRhythmTracker(std::shared_ptr<storage::ProtectedLocalDataStore> store,
                                                       std::filesystem::path ledgerDirectory,
                                                       std::shared_ptr<ActiveWindowSource> windows,
                                                       std::shared_ptr<CheckpointTimer> timer, Clock clock,
                                                       std::string ownIdentifier)
    : store_(std::move(store)),
      ledgerDirectory_(std::move(ledgerDirectory)),
      windows_(std::move(windows)),
      timer_(std::move(timer)),
      clock_(std::move(clock)),
      ownIdentifier_(std::move(ownIdentifier)) {}

LocalActivityRhythmTracker::~LocalActivityRhythmTracker() {
    // The listener and the timer call back into this object: end them first.
    if (windows_) windows_->stopObserving();
    if (timer_) timer_->cancel();
}

void LocalActivityRhythmTracker::start(const std::string& ownerKey) {
    if (!windows_) return;
    {
        std::lock_guard lock(mutex_);
        if (activeOwnerKey_ == ownerKey && isObserving_) return;
    }
    stop();
    std::lock_guard lock(mutex_);
    activeOwnerKey_ = ownerKey;
    windows_->startObserving([this](std::optional<ActiveApplication> app) { didActivate(app); });
    isObserving_ = true;
    if (timer_) timer_->scheduleRepeating(kCheckpointInterval, [this] { checkpoint(); });
    beginTracking(windows_->frontmostApplication(), clock_());
}

void LocalActivityRhythmTracker::stop() {
    bool wasObserving;
    {
        std::lock_guard lock(mutex_);
        checkpointLocked(clock_());
        wasObserving = isObserving_;
        isObserving_ = false;
        activeOwnerKey_.reset();
        activeApp_.reset();
    }
    // Outside the lock: the listener and timer threads may be waiting for it.
    if (wasObserving && windows_) windows_->stopObserving();
    if (timer_) timer_->cancel();
}

void LocalActivityRhythmTracker::checkpoint() {
    std::lock_guard lock(mutex_);
    checkpointLocked(clock_());
}

void LocalActivityRhythmTracker::checkpointLocked(Date at) {
    recordActiveApp(at);
    if (activeOwnerKey_ && windows_) beginTracking(windows_->frontmostApplication(), at);
    else activeApp_.reset();
}

std::optional<std::string> LocalActivityRhythmTracker::activeOwnerKey() const {
    std::lock_guard lock(mutex_);
    return activeOwnerKey_;
}

void LocalActivityRhythmTracker::beginTracking(const std::optional<ActiveApplication>& app, Date at) {
    activeApp_.reset();
    if (!app) return;
    if ((app->identifier && *app->identifier == ownIdentifier_) || (app->pid && *app->pid == static_cast<long>(getpid())))
        return;
    if (records::text::trimmed(app->name).empty()) return;
    activeApp_ = ActiveApp{app->name, app->identifier, at};
}

void LocalActivityRhythmTracker::didActivate(const std::optional<ActiveApplication>& app) {
    std::lock_guard lock(mutex_);
    if (!activeOwnerKey_) return;
    const Date now = clock_();
    recordActiveApp(now);
    beginTracking(app, now);
}

void LocalActivityRhythmTracker::recordActiveApp(Date end) {
    if (!activeOwnerKey_ || !activeApp_) return;
    double elapsed = std::chrono::duration<double>(end - activeApp_->startedAt).count();
    if (elapsed < 1.0) return;
    elapsed = std::min(elapsed, static_cast<double>(kLongestSpan.count()));
    std::vector<LocalActivityContextEntry> entries;
    try {
        entries = loadLedger(*activeOwnerKey_);
    } catch (const std::exception&) {
        return;  // an unreadable ledger loses this span; tracking goes on
    }
    const std::string day = wording::dayKey(activeApp_->startedAt);
    const std::string& identity = activeApp_->identifier ? *activeApp_->identifier : activeApp_->name;
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const LocalActivityContextEntry& e) {
        return e.dayKey == day && (e.bundleIdentifier ? *e.bundleIdentifier : e.appName) == identity;
    });
    if (found != entries.end()) found->duration += elapsed;
    else entries.push_back({day, activeApp_->name, activeApp_->identifier, elapsed});
    const std::string cutoff = wording::dayKey(end - std::chrono::hours(24 * kRetentionDays));
    std::erase_if(entries, [&](const LocalActivityContextEntry& e) { return e.dayKey < cutoff; });
    try {
        saveLedger(entries, *activeOwnerKey_);
    } catch (const std::exception&) {
    }
}

std::vector<LocalActivityContextEntry> LocalActivityRhythmTracker::loadLedger(const std::string& ownerKey) const {
    const auto decodeLedger = [](std::string_view bytes) {
        const auto json = records::parseJSON(bytes);
        if (!json.is_object()) records::throwTypeMismatch("", "object", json);
        const auto found = json.find("entries");
        if (found == json.end())
            throw records::DecodingError(records::DecodingError::Kind::keyNotFound, "entries", "No value for key \"entries\".");
        if (!found->is_array()) records::throwTypeMismatch("entries", "array", *found);
        std::vector<LocalActivityContextEntry> entries;
        for (std::size_t i = 0; i < found->size(); ++i)
            entries.push_back(decodeActivityEntry((*found)[i], records::childPath("entries", i)));
        return entries;
    };
    const auto bytes = store_->read(encryptedLedgerURL(ownerKey), legacyLedgerURL(ownerKey), ownerKey, kPurpose,
                                    [&](std::string_view legacy) { decodeLedger(legacy); });
    if (!bytes) return {};
    return decodeLedger(*bytes);
}

void LocalActivityRhythmTracker::saveLedger(const std::vector<LocalActivityContextEntry>& entries,
                                            const std::string& ownerKey) const {
    records::Json list = records::Json::array();
    for (const auto& entry : entries) list.push_back(encode(entry));
    records::Json ledger = records::Json::object();
    ledger["entries"] = std::move(list);
    storage::ProtectedLocalDataStore::prepareDirectory(ledgerDirectory_);
    store_->write(ledger.dump(-1, ' ', false, records::Json::error_handler_t::replace), ownerKey, kPurpose,
                  encryptedLedgerURL(ownerKey));
    store_->removeLegacyIfPresent(legacyLedgerURL(ownerKey));
}

void LocalActivityRhythmTracker::deleteLedger(const std::string& ownerKey) const {
    store_->deleteFiles(encryptedLedgerURL(ownerKey), legacyLedgerURL(ownerKey));
}

std::filesystem::path LocalActivityRhythmTracker::encryptedLedgerURL(const std::string& ownerKey) const {
    return ledgerDirectory_ / ("activity-" + storage::ProtectedLocalDataStore::ownerComponent(ownerKey) + ".tolvaprotected");
}

std::filesystem::path LocalActivityRhythmTracker::legacyLedgerURL(const std::string& ownerKey) const {
    return ledgerDirectory_ / ("activity-" + records::text::fileSafe(ownerKey) + ".json");
}

}  // namespace velmora::lifecontext
