#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text steps the chat facet shares. Texts are UTF-8; characters are user-perceived
// characters (extended grapheme clusters).
namespace velmora::app::chat::text {

inline constexpr std::size_t npos = std::string_view::npos;

// The characters of the text, as views into it.
std::vector<std::string_view> characters(std::string_view text);

// First occurrence of needle at or after from, comparing ASCII letters without regard to
// case; every needle this facet searches for is ASCII, so other bytes compare exactly.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// True when the text is not empty, is valid UTF-8 and every scalar of it passes the test.
bool allScalars(std::string_view text, bool (*test)(char32_t scalar));
// True when every scalar of the character is Unicode white space.
bool isWhitespace(std::string_view character);

// The words of the text at ICU word boundaries, lower-cased (numbers and punctuation left out).
std::vector<std::string> words(std::string_view text);

}  // namespace velmora::app::chat::text
