#include "url_text.h"

#include <curl/curl.h>

#include <memory>

namespace velmora::wallet {

namespace {

struct URLDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using URLHandle = std::unique_ptr<CURLU, URLDeleter>;

bool isUnreservedOrSegmentCharacter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

URLHandle parsed(std::string_view text) {
    URLHandle url(curl_url());
    const std::string copy(text);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return nullptr;
    }
    return url;
}

}  // namespace

std::string percentEncodedPathSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (isUnreservedOrSegmentCharacter(c)) {
            out += byte;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> urlScheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(url[0])) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return std::string(url.substr(0, colon));
}

bool isURLReference(std::string_view text) {
    if (text.find_first_of(" \t\r\n") != std::string_view::npos) return false;
    if (parsed(text)) return true;
    // A relative reference is tried against a placeholder base.
    URLHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, "https://relative.invalid/", 0) != CURLUE_OK) return false;
    const std::string copy(text);
    return curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

bool isHTTPSWithoutQuery(std::string_view url) {
    if (urlScheme(url) != "https") return false;
    if (url.find('?') != std::string_view::npos) return false;  // an empty query counts too
    const auto handle = parsed(url);
    return handle && part(handle.get(), CURLUPART_HOST).has_value();
}

std::optional<std::string> urlHost(std::string_view url) {
    const auto handle = parsed(url);
    if (!handle) return std::nullopt;
    auto host = part(handle.get(), CURLUPART_HOST);
    if (!host) return std::nullopt;
    for (char& c : *host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return host;
}

}  // namespace velmora::wallet
