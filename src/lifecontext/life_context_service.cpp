#include "lifecontext/life_context_service.h"

#include <dirent.h>

#include <set>

#include "lifecontext/browser_history_reader.h"
#include "lifecontext/calendar_files.h"
#include "lifecontext/life_context_builder.h"
#include "lifecontext/mail_metadata_reader.h"
#include "lifecontext/photo_library_reader.h"
#include "lifecontext/vcard_contacts.h"
#include "platform/outside_file.h"
#include "platform/xdg.h"
#include "vault/local_data_vault_operations.h"
#include "platform/linux_wording.h"

namespace velmora::lifecontext {
namespace fs = std::filesystem;
namespace {

constexpr std::uintmax_t kMaxCalendarFileBytes = 64ull * 1024 * 1024;
constexpr auto kDay = std::chrono::hours(24);

enum class FileAccess { absent, readable, denied };

// A FIFO, device or folder in place of a store file counts as no file at all.
FileAccess accessOf(const fs::path& file) {
    try {
        (void)platform::OutsideFile::open(file, kMaxCalendarFileBytes);
        return FileAccess::readable;
    } catch (const platform::OutsideFileError& error) {
        return error.kind() == platform::OutsideFileError::Kind::accessDenied ? FileAccess::denied : FileAccess::absent;
    }
}

std::optional<std::string> readText(const fs::path& file) {
    try {
        return platform::readOutsideFile(file, kMaxCalendarFileBytes);
    } catch (const platform::OutsideFileError&) {
        return std::nullopt;
    }
}

}  // namespace

LocalLifeContextError LocalLifeContextError::permissionDenied(LocalLifeContextSource source) {
    std::string text;
    if (source == LocalLifeContextSource::contacts)
        text = platform::linuxWording(
            "Contacts is blocked. macOS only lists an app after its native prompt; if Velmora Local is missing there, "
            "its Contacts decision needs a one-app reset before Connect can prompt again.");
    else if (source == LocalLifeContextSource::photos)
        text = platform::linuxWording(
            "Photos is blocked. If Velmora Local is missing from Photos settings, reset only its Photos decision "
            "before trying Connect again.");
    else
        text = platform::linuxWording(
            "{} is blocked in System Settings. You can allow it under Privacy & Security, then try again.", {title(source)});
    return {Kind::permissionDenied, source, text};
}

LocalLifeContextError LocalLifeContextError::sourceNotConnected(LocalLifeContextSource source) {
    return {Kind::sourceNotConnected, source, "Connect " + std::string(title(source)) + " before refreshing its local copy."};
}

LocalLifeContextError LocalLifeContextError::unavailable(const std::string& message) {
    return {Kind::unavailable, std::nullopt, message};
}

LocalLifeContextError LocalLifeContextError::signInRequired() {
    return {Kind::signInRequired, std::nullopt, "Sign in before connecting a local Life Context source."};
}

LifeContextLocations LifeContextLocations::standard() {
    LifeContextLocations l;
    l.home = platform::xdg::homeFolder();
    l.dataHome = platform::xdg::dataHome();
    l.configHome = platform::xdg::configHome();
    l.privateCopies = platform::xdg::applicationCacheFolder() / "LifeContext";
    return l;
}

LocalLifeContextService::LocalLifeContextService(std::shared_ptr<platform::UserDefaults> defaults, LifeContextLocations locations,
                                                 std::shared_ptr<LocalActivityRhythmTracker> tracker, Clock clock)
    : defaults_(std::move(defaults)), locations_(std::move(locations)), tracker_(std::move(tracker)), clock_(std::move(clock)) {
    // Plain copies of another program's history that a killed read left behind.
    browser_history::removeStaleCopies(locations_.privateCopies);
}

std::string LocalLifeContextService::enabledKey(LocalLifeContextSource source, const std::string& ownerKey) {
    return "tolva.life-context." + vault::LocalDataVaultStore::safeOwnerKey(ownerKey) + "." + std::string(rawValue(source)) + ".enabled";
}

std::string LocalLifeContextService::permissionDeniedKey(LocalLifeContextSource source, const std::string& ownerKey) {
    return "tolva.life-context." + vault::LocalDataVaultStore::safeOwnerKey(ownerKey) + "." + std::string(rawValue(source)) +
           ".permission-denied";
}

bool LocalLifeContextService::flag(const std::string& key) const { return defaults_->boolean(key).value_or(false); }
void LocalLifeContextService::setFlag(const std::string& key, bool value) { defaults_->set(key, value); }

std::string LocalLifeContextService::chosenFilesKey(LocalLifeContextSource source) {
    // Calendar and reminders read the same calendar files.
    const auto shared = source == LocalLifeContextSource::reminders ? LocalLifeContextSource::calendar : source;
    return "tolva.life-context." + std::string(rawValue(shared)) + ".chosen-files";
}

void LocalLifeContextService::chooseFiles(LocalLifeContextSource source, const std::vector<fs::path>& files) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& file : files) list.push_back(file.string());
    if (files.empty()) defaults_->remove(chosenFilesKey(source));
    else defaults_->set(chosenFilesKey(source), std::move(list));
}

std::vector<fs::path> LocalLifeContextService::chosenFiles(LocalLifeContextSource source) const {
    std::vector<fs::path> out;
    const auto stored = defaults_->value(chosenFilesKey(source));
    if (!stored || !stored->is_array()) return out;
    for (const auto& entry : *stored)
        if (entry.is_string()) out.emplace_back(entry.get<std::string>());
    return out;
}

std::vector<fs::path> LocalLifeContextService::calendarFiles() const {
    auto files = calendar_files::evolutionCalendarFiles(locations_.dataHome);
    files.insert(files.end(), locations_.chosenCalendarFiles.begin(), locations_.chosenCalendarFiles.end());
    const auto chosen = chosenFiles(LocalLifeContextSource::calendar);
    files.insert(files.end(), chosen.begin(), chosen.end());
    return files;
}

std::vector<fs::path> LocalLifeContextService::contactFiles() const {
    auto files = vcard::contactFiles(locations_.dataHome);
    files.insert(files.end(), locations_.chosenContactFiles.begin(), locations_.chosenContactFiles.end());
    const auto chosen = chosenFiles(LocalLifeContextSource::contacts);
    files.insert(files.end(), chosen.begin(), chosen.end());
    return files;
}

// The stores here are files: present and readable stands for granted access, present but
// unreadable for a refusal.
LocalLifeContextService::StoreAccess LocalLifeContextService::storeAccess(LocalLifeContextSource source) const {
    std::vector<fs::path> files;
    switch (source) {
        case LocalLifeContextSource::calendar:
        case LocalLifeContextSource::reminders: files = calendarFiles(); break;
        case LocalLifeContextSource::contacts: files = contactFiles(); break;
        case LocalLifeContextSource::photos: {
            std::error_code error;
            const auto folder = photo_library::picturesFolder(locations_.home, locations_.configHome);
            if (!fs::is_directory(folder, error)) return StoreAccess::missing;
            DIR* dir = ::opendir(folder.c_str());
            if (!dir) return StoreAccess::denied;
            ::closedir(dir);
            return StoreAccess::granted;
        }
        default: return StoreAccess::granted;
    }
    bool any = false;
    for (const auto& file : files) {
        const auto access = accessOf(file);
        if (access == FileAccess::readable) return StoreAccess::granted;
        any = any || access == FileAccess::denied;
    }
    return any ? StoreAccess::denied : StoreAccess::missing;
}

std::string LocalLifeContextService::missingStoreMessage(LocalLifeContextSource source) const {
    switch (source) {
        case LocalLifeContextSource::calendar:
        case LocalLifeContextSource::reminders:
            return "No calendar files were found on this computer. Choose an .ics file or keep a local calendar in a "
                   "calendar app, then try again.";
        case LocalLifeContextSource::contacts:
            return "No contact files were found on this computer. Choose a .vcf file or keep your contacts in " +
                   (locations_.dataHome / "contacts").string() + ", then try again.";
        case LocalLifeContextSource::photos: return "No pictures folder was found on this computer.";
        default: return kActivityUnavailableMessage;
    }
}

LocalLifeContextAccessState LocalLifeContextService::accessState(LocalLifeContextSource source,
                                                                 const std::optional<std::string>& ownerKey) const {
    if (!ownerKey) return LocalLifeContextAccessState::notConnected();
    const auto flagState = flag(enabledKey(source, *ownerKey)) ? LocalLifeContextAccessState::connected()
                                                                : LocalLifeContextAccessState::notConnected();
    switch (source) {
        case LocalLifeContextSource::mail:
        case LocalLifeContextSource::browserHistory:
            return flag(permissionDeniedKey(source, *ownerKey)) ? LocalLifeContextAccessState::denied() : flagState;
        case LocalLifeContextSource::activity:
            if (!tracker_ || !tracker_->isAvailable()) return LocalLifeContextAccessState::unavailable(kActivityUnavailableMessage);
            return flagState;
        default:
            switch (storeAccess(source)) {
                case StoreAccess::granted: return flagState;
                case StoreAccess::denied: return LocalLifeContextAccessState::denied();
                case StoreAccess::missing: return LocalLifeContextAccessState::unavailable(missingStoreMessage(source));
            }
    }
    return flagState;
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::read(LocalLifeContextSource source, const std::string& ownerKey,
                                                                bool connecting) {
    switch (source) {
        case LocalLifeContextSource::calendar:
        case LocalLifeContextSource::reminders:
        case LocalLifeContextSource::contacts:
        case LocalLifeContextSource::photos: {
            const auto access = storeAccess(source);
            if (access == StoreAccess::missing) throw LocalLifeContextError::unavailable(missingStoreMessage(source));
            if (access == StoreAccess::denied) throw LocalLifeContextError::permissionDenied(source);
            if (connecting) setFlag(enabledKey(source, ownerKey), true);
            if (source == LocalLifeContextSource::calendar) return calendarSource();
            if (source == LocalLifeContextSource::reminders) return remindersSource();
            if (source == LocalLifeContextSource::contacts) return contactsSource();
            return photosSource(500);
        }
        case LocalLifeContextSource::mail:
        case LocalLifeContextSource::browserHistory: {
            vault::LocalDataVaultSourceBackup built;
            try {
                built = source == LocalLifeContextSource::mail ? mailSource() : browserHistorySource();
            } catch (const mail_metadata::ReaderError& error) {
                if (error.kind() != mail_metadata::ReaderError::Kind::permissionDenied) throw;
                setFlag(permissionDeniedKey(source, ownerKey), true);
                throw LocalLifeContextError::permissionDenied(source);
            } catch (const browser_history::ReaderError& error) {
                if (error.kind() != browser_history::ReaderError::Kind::fullDiskAccessRequired) throw;
                setFlag(permissionDeniedKey(source, ownerKey), true);
                throw LocalLifeContextError::permissionDenied(source);
            }
            setFlag(permissionDeniedKey(source, ownerKey), false);
            if (connecting) setFlag(enabledKey(source, ownerKey), true);
            return built;
        }
        case LocalLifeContextSource::activity: return activitySource(ownerKey, connecting);
    }
    throw LocalLifeContextError::unavailable(kActivityUnavailableMessage);
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::activitySource(const std::string& ownerKey, bool connecting) {
    if (!tracker_ || !tracker_->isAvailable()) throw LocalLifeContextError::unavailable(kActivityUnavailableMessage);
    if (connecting) {
        setFlag(enabledKey(LocalLifeContextSource::activity, ownerKey), true);
        tracker_->start(ownerKey);
    }
    // Whichever owner is tracked, its span so far goes into its ledger first.
    tracker_->checkpoint();
    return builder::activitySource(tracker_->loadLedger(ownerKey), clock_());
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::connect(LocalLifeContextSource source, const std::string& ownerKey) {
    return read(source, ownerKey, true);
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::refresh(LocalLifeContextSource source, const std::string& ownerKey) {
    if (!flag(enabledKey(source, ownerKey))) throw LocalLifeContextError::sourceNotConnected(source);
    return read(source, ownerKey, false);
}

void LocalLifeContextService::disconnect(LocalLifeContextSource source, const std::string& ownerKey) {
    setFlag(enabledKey(source, ownerKey), false);
    setFlag(permissionDeniedKey(source, ownerKey), false);
    if (source == LocalLifeContextSource::activity && tracker_) tracker_->stop();
}

void LocalLifeContextService::resumeActivityIfEnabled(const std::optional<std::string>& ownerKey) {
    if (!tracker_) return;
    if (ownerKey && flag(enabledKey(LocalLifeContextSource::activity, *ownerKey))) tracker_->start(*ownerKey);
    else tracker_->stop();
}

void LocalLifeContextService::stopActivityTracking() {
    if (tracker_) tracker_->stop();
}

void LocalLifeContextService::deleteAll(const std::string& ownerKey) {
    for (const auto source : kAllLifeContextSources) disconnect(source, ownerKey);
    stopActivityTracking();
    deleteActivityLedger(ownerKey);
}

void LocalLifeContextService::deleteActivityLedger(const std::string& ownerKey) {
    if (tracker_) tracker_->deleteLedger(ownerKey);
}

fs::path LocalLifeContextService::folderOf(LocalLifeContextSource source) const {
    std::error_code error;
    const auto firstExisting = [&](const std::vector<fs::path>& files, const fs::path& fallback) {
        for (const auto& file : files)
            if (fs::exists(file, error)) return file.parent_path();
        return fallback;
    };
    switch (source) {
        case LocalLifeContextSource::calendar:
        case LocalLifeContextSource::reminders: return firstExisting(calendarFiles(), locations_.home);
        case LocalLifeContextSource::contacts: return firstExisting(contactFiles(), locations_.home);
        case LocalLifeContextSource::photos: return photo_library::picturesFolder(locations_.home, locations_.configHome);
        case LocalLifeContextSource::mail: {
            const auto folders = mail_metadata::mailFolders(locations_.home, locations_.dataHome, locations_.chosenMailFolders);
            return folders.empty() ? locations_.home : firstExisting({folders.front().path}, locations_.home);
        }
        default: return locations_.home;
    }
}

vault::LocalDataVault LocalLifeContextService::connectIntoVault(LocalLifeContextSource source, const std::string& ownerKey,
                                                                const vault::LocalDataVaultStore& store,
                                                                const std::optional<vault::LocalDataVault>& published) {
    return vault::storeVaultSource(store, ownerKey, published, connect(source, ownerKey), clock_());
}

vault::LocalDataVault LocalLifeContextService::refreshIntoVault(LocalLifeContextSource source, const std::string& ownerKey,
                                                                const vault::LocalDataVaultStore& store,
                                                                const std::optional<vault::LocalDataVault>& published) {
    return vault::storeVaultSource(store, ownerKey, published, refresh(source, ownerKey), clock_());
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::calendarSource() const {
    const Date now = clock_();
    std::vector<LocalCalendarContextEvent> events;
    for (const auto& file : calendarFiles()) {
        const auto text = readText(file);
        if (!text) continue;
        auto found = calendar_files::parse(*text, calendar_files::defaultCalendarName(file), now - 90 * kDay, now + 30 * kDay,
                                           now - 365 * kDay);
        events.insert(events.end(), std::make_move_iterator(found.events.begin()), std::make_move_iterator(found.events.end()));
    }
    return builder::calendarSource(events, now);
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::remindersSource() const {
    const Date now = clock_();
    std::vector<LocalReminderContextItem> reminders;
    for (const auto& file : calendarFiles()) {
        const auto text = readText(file);
        if (!text) continue;
        auto found = calendar_files::parse(*text, calendar_files::defaultCalendarName(file), now, now, now - 365 * kDay);
        reminders.insert(reminders.end(), std::make_move_iterator(found.reminders.begin()),
                         std::make_move_iterator(found.reminders.end()));
    }
    return builder::remindersSource(reminders, now);
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::contactsSource() const {
    std::vector<LocalContactContextPerson> people;
    std::set<std::string> seen;
    for (const auto& file : contactFiles()) {
        std::vector<VCardContact> cards;
        try {
            cards = vcard::readFile(file);
        } catch (const std::exception&) {
            continue;
        }
        // The same card in two address books is one person.
        for (const auto& card : cards)
            if (seen.insert(card.uid).second) people.push_back(vcard::contextPerson(card));
    }
    return builder::contactsSource(people, clock_());
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::photosSource(std::size_t limit) const {
    auto assets = photo_library::newestAssets(photo_library::picturesFolder(locations_.home, locations_.configHome), limit);
    return builder::photosSource(assets, clock_());
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::mailSource() const {
    const auto folders = mail_metadata::mailFolders(locations_.home, locations_.dataHome, locations_.chosenMailFolders);
    auto interactions = mail_metadata::load(folders, 500, clock_());
    return builder::mailSource(interactions, clock_());
}

vault::LocalDataVaultSourceBackup LocalLifeContextService::browserHistorySource() const {
    auto visits = browser_history::load(browser_history::databaseCandidates(locations_.home), 5000, clock_(),
                                        locations_.privateCopies);
    return builder::browserHistorySource(visits, clock_());
}

}  // namespace velmora::lifecontext
