#include "app/update/release_manifest.h"

#include <nlohmann/json.hpp>

namespace velmora::app {

std::optional<MacAppReleaseManifest> MacAppReleaseManifest::decode(std::string_view body) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    MacAppReleaseManifest manifest;
    for (auto [key, field] : {std::pair{"version", &manifest.version}, std::pair{"build", &manifest.build},
                              std::pair{"revision", &manifest.revision}}) {
        const auto found = json.find(key);
        if (found == json.end() || !found->is_string()) return std::nullopt;
        *field = found->get<std::string>();
    }
    if (const auto size = json.find("size_mb"); size != json.end() && !size->is_null()) {
        if (!size->is_string()) return std::nullopt;
        manifest.sizeMB = size->get<std::string>();
    }
    return manifest;
}

namespace MacAppUpdateVersioning {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<unsigned long long> parseUnsigned64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (~0ull - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    // "-0" is zero; any other negative number is not an unsigned value.
    if (negative && value != 0) return std::nullopt;
    return value;
}

int compareNumerically(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Compare by value: skip leading zeros, then the longer run is larger.
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            if (const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

bool isNewer(std::string_view latestBuild, std::string_view installedBuild) {
    if (!latestBuild.empty()) {
        const auto latest = parseUnsigned64(latestBuild);
        const auto installed = parseUnsigned64(installedBuild);
        if (latest && installed) return *latest > *installed;
    }
    return compareNumerically(latestBuild, installedBuild) > 0;
}

}  // namespace MacAppUpdateVersioning
}  // namespace velmora::app
