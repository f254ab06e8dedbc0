#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmora::platform::xdg {

// The user's base folders from $XDG_*_HOME and $HOME. A variable that is unset, empty
// or not an absolute path is ignored and the folder under the home folder is used.
std::filesystem::path homeFolder();
std::filesystem::path dataHome();    // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path configHome();  // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path cacheHome();   // $XDG_CACHE_HOME or ~/.cache
std::optional<std::filesystem::path> runtimeFolder();  // $XDG_RUNTIME_DIR, if usable
// Where this user's sockets go: runtimeFolder(), else a folder "run" under the application's
// cache folder (made 0700). Throws std::system_error unless it is a folder of this user that
// nobody else may enter: others could reach or replace a socket there.
std::filesystem::path privateRuntimeFolder();

// A folder of user-dirs.dirs under configHome (name "PICTURES" reads XDG_PICTURES_DIR="..."),
// with $HOME expanded; nullopt when the entry is missing or not an absolute path.
std::optional<std::filesystem::path> userDirectory(std::string_view name, const std::filesystem::path& home,
                                                   const std::filesystem::path& configHome);
std::optional<std::filesystem::path> userDirectory(std::string_view name);

// The application's folder of personal data: dataHome()/TolvaGemmaLocal.
std::filesystem::path applicationSupportFolder();
// The application's cache folder: cacheHome()/TolvaGemmaLocal.
std::filesystem::path applicationCacheFolder();
// Folder of the per-application preferences: configHome()/<bundle identifier>.
std::filesystem::path preferencesFolder();

}  // namespace velmora::platform::xdg
