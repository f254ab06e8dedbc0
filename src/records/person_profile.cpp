#include "records/person_profile.h"

#include <algorithm>
#include <memory>

#include <curl/curl.h>

#include "records/text.h"

namespace velmora::records {

namespace {

// The parts of a URL as libcurl's parser sees them.
struct ParsedURL {
    std::string scheme;
    std::string host;
    std::string path;  // percent-encoded, as written
    bool hasCredentials = false;
};

std::optional<ParsedURL> parseURL(const std::string& text) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    const auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(url.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string out(value);
        curl_free(value);
        return out;
    };
    ParsedURL parsed;
    parsed.scheme = part(CURLUPART_SCHEME).value_or("");
    parsed.host = part(CURLUPART_HOST).value_or("");
    parsed.path = part(CURLUPART_PATH).value_or("");
    parsed.hasCredentials = part(CURLUPART_USER).has_value() || part(CURLUPART_PASSWORD).has_value();
    return parsed;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isSlugCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

VelmoraPersonProfile::Picture VelmoraPersonProfile::Picture::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.string("url"), object.optionalInt64("position")};
}

VelmoraPersonProfile VelmoraPersonProfile::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.string("id"), object.optionalString("name"), object.list("profilePictures", &Picture::fromJSON)};
}

std::optional<std::string> VelmoraPersonProfile::photoURL() const {
    std::vector<Picture> ordered = profilePictures;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Picture& a, const Picture& b) {
        return a.position.value_or(0) < b.position.value_or(0);
    });
    for (const auto& picture : ordered) {
        if (auto safe = safePhotoURL(picture.url)) return safe;
    }
    return std::nullopt;
}

std::optional<std::string> VelmoraPersonProfile::safePhotoURL(std::string_view text) {
    const std::string address(text);
    const auto url = parseURL(address);
    if (!url || text::lowercased(url->scheme) != "https" || url->host.empty() || url->hasCredentials) {
        return std::nullopt;
    }
    // Host names are case-insensitive and may end in a root dot, so "LOCALHOST" and
    // "printer.local." must not slip past the checks for local names.
    std::string host = text::lowercased(url->host);
    if (host.back() == '.') host.pop_back();
    if (host == "localhost" || endsWith(host, ".local") || endsWith(host, ".internal") ||
        host.find(':') != std::string::npos) {
        return std::nullopt;
    }
    // The parser turns numeric IPv4 forms (such as 0x7f.1) into dotted digits.
    const bool onlyDigitsAndDots = std::all_of(host.begin(), host.end(), [](char c) {
        return c == '.' || (c >= '0' && c <= '9');
    });
    if (host.empty() || onlyDigitsAndDots) return std::nullopt;
    return address;
}

std::optional<std::string> VelmoraPersonProfile::publicProfileSlug(std::string_view text) {
    const std::string link = text::trimmed(text);
    const auto url = parseURL(link);
    // The parser lower-cases the scheme, so the text's own scheme is compared.
    if (!url || link.rfind("https:", 0) != 0) return std::nullopt;
    const std::string domain(kPublicWebDomain);
    if (url->host != domain && !endsWith(url->host, "." + domain)) return std::nullopt;
    if (url->hasCredentials || url->path.find('%') != std::string::npos) return std::nullopt;

    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = url->path.find('/', start);
        pieces.push_back(url->path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (pieces.size() != 3 || !pieces[0].empty() || (pieces[1] != "p" && pieces[1] != "public-profile")) {
        return std::nullopt;
    }
    const std::string& slug = pieces[2];
    if (slug.empty() || slug.size() > kMaximumSlugLength || !std::all_of(slug.begin(), slug.end(), isSlugCharacter)) {
        return std::nullopt;
    }
    return slug;
}

}  // namespace velmora::records
