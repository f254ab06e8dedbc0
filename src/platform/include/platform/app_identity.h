#pragma once
#include <string>
#include <string_view>

namespace velmora::platform {

// Stands in for the application bundle identifier: it prefixes preference keys,
// keychain services, the service name of the inference channel and error domains.
inline constexpr std::string_view kBundleIdentifier = "app.velmora.VelmoraLocal";

// Name of the application's own folder under the user's data and cache folders.
inline constexpr std::string_view kApplicationFolderName = "TolvaGemmaLocal";

// kBundleIdentifier followed by suffix, e.g. bundleScoped(".tokens.v3").
std::string bundleScoped(std::string_view suffix);

}  // namespace velmora::platform
