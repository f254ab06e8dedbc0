#include "platform/user_defaults.h"

#include <chrono>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/xdg.h"

namespace velmora::platform {
namespace fs = std::filesystem;
using nlohmann::ordered_json;

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    reload();
}

fs::path UserDefaults::standardFile() { return xdg::preferencesFolder() / "defaults.json"; }

void UserDefaults::reload() {
    std::error_code ec;
    if (!fs::exists(file_, ec)) {
        document_ = ordered_json::object();
        return;
    }
    const std::string text = readFile(file_);
    ordered_json parsed = ordered_json::parse(text, nullptr, false);
    if (parsed.is_object()) {
        document_ = std::move(parsed);
        return;
    }
    // Keep the damaged file for the user instead of overwriting it with the next change.
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    fs::path aside = file_;
    aside += ".damaged-" + std::to_string(stamp);
    fs::rename(file_, aside);
    damagedMovedTo_ = aside;
    document_ = ordered_json::object();
}

void UserDefaults::write(const ordered_json& document) {
    createPrivateDirectories(file_.parent_path());
    writeFileAtomically(file_, document.dump(2) + "\n");
}

std::optional<ordered_json> UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = document_.find(key);
    if (it == document_.end()) return std::nullopt;
    return *it;
}

void UserDefaults::set(std::string_view key, ordered_json value) {
    std::lock_guard lock(mutex_);
    reload();
    ordered_json next = document_;
    next[std::string(key)] = std::move(value);
    write(next);
    document_ = std::move(next);
}

void UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    reload();
    if (!document_.contains(key)) return;
    ordered_json next = document_;
    next.erase(std::string(key));
    write(next);
    document_ = std::move(next);
}

std::optional<std::string> UserDefaults::data(std::string_view key) const {
    return string(key);
}

void UserDefaults::setData(std::string_view key, std::string_view bytes) {
    ordered_json text = std::string(bytes);
    // Refuse what could not be written back as JSON text, before touching the file.
    (void)text.dump();
    set(key, std::move(text));
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<fs::path> UserDefaults::damagedFileMovedTo() const {
    std::lock_guard lock(mutex_);
    return damagedMovedTo_;
}

}  // namespace velmora::platform
