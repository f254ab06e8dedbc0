#pragma once
#include <string>
#include <string_view>

// Unicode text rules shared inside the module (ICU underneath).
namespace velmora::worldmodel::text {

// Trimmed of white space and line breaks at both ends.
std::string trimmed(std::string_view text);

// Case and diacritics folded, trimmed, lower-cased: the form names are compared in.
std::string folded(std::string_view text);

// Number of user-perceived characters.
std::size_t characterCount(std::string_view text);

// "(?i)(?<![\p{L}\p{N}])" + term as a literal + "(?![\p{L}\p{N}])": true when the term occurs in
// the text as a whole word, case-insensitively.
bool containsWholeWord(std::string_view text, std::string_view term);

}  // namespace velmora::worldmodel::text
