#pragma once
#include <string_view>

namespace velmora::inference {

// The text without the Unicode white space and line breaks at both ends.
std::string_view trimmedWhitespaceAndNewlines(std::string_view text);
// True for a UUID in its 36-character text form (8-4-4-4-12 hexadecimal digits, either case).
bool isUUIDText(std::string_view text);

}  // namespace velmora::inference
