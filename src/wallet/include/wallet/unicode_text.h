#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// User-perceived characters (extended grapheme clusters) of UTF-8 text, for the limits the
// wallet and the offer matcher count in characters.
namespace velmora::wallet::text {

// The count stops early once it passes `limit`, so a long text costs no more than its
// first limit + 1 characters.
std::size_t characterCount(std::string_view text, std::size_t limit = static_cast<std::size_t>(-1));
// The first `count` characters (the whole text when it is shorter).
std::string characterPrefix(std::string_view text, std::size_t count);

}  // namespace velmora::wallet::text
