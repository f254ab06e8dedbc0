#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velmora::app {

// The release host's description of the newest build; every value is a JSON string.
struct MacAppReleaseManifest {
    std::string version;
    std::string build;
    std::string revision;
    std::optional<std::string> sizeMB;

    bool operator==(const MacAppReleaseManifest&) const = default;
    // nullopt for a body that is not a manifest (a number where a string belongs included).
    static std::optional<MacAppReleaseManifest> decode(std::string_view body);
};

namespace MacAppUpdateVersioning {
// Builds that are whole unsigned 64-bit numbers compare as numbers; anything else compares
// as text with digit runs ordered by value ("1.0.10" after "1.0.9"). Equal is never newer.
bool isNewer(std::string_view latestBuild, std::string_view installedBuild);
std::optional<unsigned long long> parseUnsigned64(std::string_view text);
// <0, 0, >0 like strcmp, digit runs compared by value, everything else by code unit.
int compareNumerically(std::string_view a, std::string_view b);
}  // namespace MacAppUpdateVersioning

}  // namespace velmora::app
