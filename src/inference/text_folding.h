#pragma once
#include <string>
#include <string_view>

// Unicode text rules shared by the inference module's parsers (ICU underneath).
namespace velmora::inference {

// Full Unicode lower-casing of UTF-8 text.
std::string lowercased(std::string_view text);

// Drops white space, line breaks and punctuation (general category P) from both ends.
std::string trimmingWhitespaceAndPunctuation(std::string_view text);

}  // namespace velmora::inference
