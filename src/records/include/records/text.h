#pragma once
#include <string>
#include <string_view>

// Unicode text rules the records share (UTF-8 in, UTF-8 out).
namespace velmora::records::text {

// Removes white space and line breaks (the Unicode White_Space property) at both ends.
std::string trimmed(std::string_view text);
// Full Unicode case mapping, independent of the user's locale ("ß" becomes "SS").
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// Each run of non-white-space characters with its first character in upper case and the
// rest in lower case; the white space is kept as it was.
std::string capitalizedWords(std::string_view text);
// Every occurrence of from replaced by to.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

bool isValidUTF8(std::string_view text);

// The characters with the Unicode numeric property (general categories Nd, Nl, No), in order.
std::string numericCharacters(std::string_view text);
// Lower-cased, with every character that is neither a letter nor a number replaced by "-".
std::string fileSafe(std::string_view text);

}  // namespace velmora::records::text
