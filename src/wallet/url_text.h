#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velmora::wallet {

// Percent-encodes every byte outside the characters a path segment may hold unescaped
// (unreserved, sub-delimiters, ":" and "@"), so the text stays one segment: "/" is escaped.
std::string percentEncodedPathSegment(std::string_view text);

// The scheme of a URL as written (the letters before the first ":"), nullopt when there is none.
std::optional<std::string> urlScheme(std::string_view url);
// Whether the text parses as an absolute URL, or as a reference relative to one.
bool isURLReference(std::string_view text);
// Whether a URL is https without a query: the shape every request of this module needs.
bool isHTTPSWithoutQuery(std::string_view url);
// The host of an absolute URL as libcurl's parser sees it, lower-cased; nullopt without one.
std::optional<std::string> urlHost(std::string_view url);

}  // namespace velmora::wallet
