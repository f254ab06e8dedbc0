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

}  // namespace velmora::vault::import_text
