#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::platform {

// The user's preferences: one JSON object per application, keys exactly as the stores
// name them, written atomically after every change. Thread-safe.
//
// A change first re-reads the file, so two instances on one file do not undo each
// other's keys. A file that is not a JSON object is moved aside (never deleted) and
// reading starts from empty preferences; damagedFileMovedTo() tells where it went.
class UserDefaults final {
public:
    explicit UserDefaults(std::filesystem::path file);

    // preferencesFolder()/defaults.json
    static std::filesystem::path standardFile();

    std::optional<nlohmann::ordered_json> value(std::string_view key) const;
    // Throws std::filesystem::filesystem_error when the file cannot be written;
    // the preferences are then unchanged.
    void set(std::string_view key, nlohmann::ordered_json value);
    void remove(std::string_view key);

    // A "data" value is kept as the text it encodes (a JSON string holding it);
    // nullopt when absent or not a string. Bytes must be valid UTF-8.
    std::optional<std::string> data(std::string_view key) const;
    void setData(std::string_view key, std::string_view bytes);

    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;

    const std::filesystem::path& file() const { return file_; }
    std::optional<std::filesystem::path> damagedFileMovedTo() const;

private:
    void reload();
    void write(const nlohmann::ordered_json& document);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    nlohmann::ordered_json document_ = nlohmann::ordered_json::object();
    std::optional<std::filesystem::path> damagedMovedTo_;
};

}  // namespace velmora::platform
