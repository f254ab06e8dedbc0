#pragma once
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::platform {

// When a change reaches the file. now: before the call returns, which throws when the file cannot
// be written. soon: for a user's action on the interface thread, since a synced write can wait on
// the disk for a tenth of a second: the change is read back at once and written by the preferences'
// own writer thread; a write that fails is tried again with the next change, and the destructor
// writes what is still queued.
enum class PreferenceWrite { now, soon };

// The user's preferences: one JSON object per application, keys exactly as the stores
// name them, written atomically after every change. Thread-safe.
//
// A change first re-reads the file, so two instances on one file do not undo each
// other's keys. A file that is not a JSON object is moved aside (never deleted) and
// reading starts from empty preferences; damagedFileMovedTo() tells where it went.
class UserDefaults final {
public:
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // preferencesFolder()/defaults.json
    static std::filesystem::path standardFile();

    std::optional<nlohmann::ordered_json> value(std::string_view key) const;
    // Written now, throws std::filesystem::filesystem_error when the file cannot be written;
    // the preferences are then unchanged.
    void set(std::string_view key, nlohmann::ordered_json value, PreferenceWrite write = PreferenceWrite::now);
    void remove(std::string_view key);

    // A "data" value is kept as the text it encodes (a JSON string holding it);
    // nullopt when absent or not a string. Bytes must be valid UTF-8.
    std::optional<std::string> data(std::string_view key) const;
    void setData(std::string_view key, std::string_view bytes, PreferenceWrite write = PreferenceWrite::now);

    // Waits until every change queued to be written soon has been tried; false when the last try failed.
    bool flush();

    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;

    const std::filesystem::path& file() const { return file_; }
    std::optional<std::filesystem::path> damagedFileMovedTo() const;

private:
    // A queued change: a value, or none for a removal.
    struct Queued {
        std::uint64_t sequence = 0;
        std::string key;
        std::optional<nlohmann::ordered_json> value;
    };

    nlohmann::ordered_json readStored();
    void write(const nlohmann::ordered_json& document);
    void applyQueued(nlohmann::ordered_json& document) const;
    void change(std::string_view key, std::optional<nlohmann::ordered_json> value);
    void queue(std::string_view key, nlohmann::ordered_json value);
    bool writeQueuedOnce(std::unique_lock<std::mutex>& lock);
    void writeQueued(std::stop_token stop);

    std::filesystem::path file_;
    // Held across a re-read and a write of the file, so that two writes never undo each other;
    // taken before mutex_.
    std::mutex fileMutex_;
    mutable std::mutex mutex_;
    nlohmann::ordered_json document_ = nlohmann::ordered_json::object();
    std::vector<Queued> queued_;
    std::uint64_t lastSequence_ = 0;
    bool writing_ = false;
    bool lastWriteFailed_ = false;
    std::condition_variable_any wake_;
    std::condition_variable settled_;
    mutable std::mutex damagedMutex_;
    std::optional<std::filesystem::path> damagedMovedTo_;
    std::jthread writer_;  // last: stopped and joined before the rest goes
};

}  // namespace velmora::platform
