#include "platform/xdg.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/app_identity.h"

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

fs::path applicationSupportFolder() { return dataHome() / std::string(kApplicationFolderName); }

fs::path applicationCacheFolder() { return cacheHome() / std::string(kApplicationFolderName); }

fs::path preferencesFolder() { return configHome() / std::string(kBundleIdentifier); }

}  // namespace velmora::platform::xdg
