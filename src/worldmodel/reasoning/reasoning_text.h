#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "../unicode_text.h"

// Text rules of the reasoning code on top of the module's Unicode helpers.
namespace velmora::worldmodel::text {

// The first `count` user-perceived characters of the text (the whole text when shorter).
std::string prefixCharacters(std::string_view text, std::size_t count);

// True when the lower-cased text contains any of the phrases (plain substring search).
bool containsAny(std::string_view lowercasedText, const std::vector<std::string_view>& phrases);

// The identifiers without repeats, sorted ascending by byte.
std::vector<std::string> sortedUnique(std::vector<std::string> ids);

// The first list followed by the second, without repeats, sorted ascending.
std::vector<std::string> sortedUnion(const std::vector<std::string>& a, const std::vector<std::string>& b);

// Rounded to the nearest integer, halves away from zero.
long long roundedHalfAway(double value);

}  // namespace velmora::worldmodel::text

namespace velmora::worldmodel::text {
// Full Unicode case folding (the form case-insensitive matching compares).
std::string caseFolded(std::string_view text);
}  // namespace velmora::worldmodel::text
