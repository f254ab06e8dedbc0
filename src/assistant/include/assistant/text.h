#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text measures of the turn pipeline. Texts are UTF-8; lengths and cuts count
// user-perceived characters (extended grapheme clusters), never bytes.
namespace velmora::assistant::text {

// Number of grapheme clusters.
std::size_t length(std::string_view text);

// True when the text has more than `limit` grapheme clusters; stops counting early.
bool longerThan(std::string_view text, std::size_t limit);

// The first `count` grapheme clusters (the whole text when it is shorter).
std::string prefix(std::string_view text, std::size_t count);

// Removes white space and line breaks at both ends.
std::string trimmed(std::string_view text);
bool isBlank(std::string_view text);

// Locale-independent full Unicode lower-casing.
std::string lowercased(std::string_view text);

// Pieces between characters that are not letters, marks or digits; empty pieces kept.
std::vector<std::string> alphanumericPieces(std::string_view text);

// Collapses every run of white space (line feeds included) into one space.
std::string collapsedWhitespace(std::string_view text);

// "" / "a" / "a and b" / "a, b, and c".
std::string joinedWithOxfordComma(const std::vector<std::string>& items);

std::string joined(const std::vector<std::string>& items, std::string_view separator);

bool startsWith(std::string_view text, std::string_view prefix);
bool contains(std::string_view text, std::string_view part);

// True at the first phrase that occurs in the text as a plain, case-sensitive substring.
bool containsAny(std::string_view text, const std::vector<std::string_view>& phrases);

// Order-keeping removal of later exact duplicates.
std::vector<std::string> uniqued(const std::vector<std::string>& items);

}  // namespace velmora::assistant::text
