#pragma once
#include <string>
#include <string_view>

namespace velmora::vault::import_text {

// White space runs collapsed to one blank, trimmed, cut to at most maxCharacters code
// points with "…" when cut.
std::string preview(std::string_view text, std::size_t maxCharacters = 200);
std::string trim(std::string_view text);
bool isValidUTF8(std::string_view text);
std::string lower(std::string_view text);  // ASCII letters only
// Without the inline citation markers search answers carry: U+E200 opens one, U+E202
// separates its fields and U+E201 closes it ("\uE200cite\uE202turn0search3\uE201").
// The whole marker goes, and so does a blank left before punctuation.
std::string withoutCitations(std::string_view text);

}  // namespace velmora::vault::import_text
