#include "platform/xdg.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/app_identity.h"
#include "platform/atomic_file.h"
#include "platform/outside_file.h"

namespace velmora::platform::xdg {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

fs::path homeFolder() {
    if (auto home = absoluteFromEnvironment("HOME")) return *home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return fs::path(entry->pw_dir);
    }
    return fs::path("/");
}

fs::path dataHome() { return absoluteFromEnvironment("XDG_DATA_HOME").value_or(homeFolder() / ".local/share"); }

fs::path configHome() { return absoluteFromEnvironment("XDG_CONFIG_HOME").value_or(homeFolder() / ".config"); }

fs::path cacheHome() { return absoluteFromEnvironment("XDG_CACHE_HOME").value_or(homeFolder() / ".cache"); }

std::optional<fs::path> runtimeFolder() { return absoluteFromEnvironment("XDG_RUNTIME_DIR"); }

fs::path privateRuntimeFolder() {
    fs::path folder;
    if (auto runtime = runtimeFolder()) {
        folder = *runtime;
    } else {
        folder = applicationCacheFolder() / "run";
        createPrivateDirectories(folder);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category(), "socket folder");
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0) {
        throw std::system_error(EPERM, std::generic_category(), "socket folder " + folder.string() + " is not private");
    }
    return folder;
}

std::optional<fs::path> userDirectory(std::string_view name, const fs::path& home, const fs::path& configHome) {
    std::string text;
    try {
        text = readOutsideFile(configHome / "user-dirs.dirs", 64 * 1024);
    } catch (const OutsideFileError&) {
        return std::nullopt;
    }
    const std::string key = "XDG_" + std::string(name) + "_DIR=\"";
    for (std::size_t pos = 0; pos < text.size();) {
        auto end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value(line.substr(key.size(), line.size() - key.size() - 1));
        if (value.starts_with("$HOME")) {
            std::string rest = value.substr(5);
            while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
            return rest.empty() ? home : home / rest;
        }
        if (!value.empty() && value.front() == '/') return fs::path(value);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<fs::path> userDirectory(std::string_view name) { return userDirectory(name, homeFolder(), configHome()); }

fs::path applicationSupportFolder() { return dataHome() / std::string(kApplicationFolderName); }

fs::path applicationCacheFolder() { return cacheHome() / std::string(kApplicationFolderName); }

fs::path preferencesFolder() { return configHome() / std::string(kBundleIdentifier); }

}  // namespace velmora::platform::xdg
