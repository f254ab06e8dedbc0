#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/utf8.h>

// The one Unicode text toolkit (UTF-8 in, UTF-8 out; ICU underneath). Characters are
// user-perceived characters (extended grapheme clusters): an emoji ZWJ sequence, a flag or a
// letter with its combining marks is one character. White space is the Unicode White_Space
// property, the same set as general category Z plus U+0009..U+000D and U+0085.
namespace velmora::records::text {

// A code point, or kInvalid for a byte that starts no valid UTF-8 sequence.
using CodePoint = std::int32_t;
inline constexpr CodePoint kInvalid = -1;

// Calls visit(codePoint, begin, end) for each code point with its byte range; each bad byte is
// its own kInvalid code point, so it is never taken for white space, a letter or a number.
void forEachCodePoint(std::string_view text, const std::function<void(CodePoint, std::size_t, std::size_t)>& visit);

// The same, inlined for hot loops.
template <class Visit>
void eachCodePoint(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t begin = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        visit(c < 0 ? kInvalid : c, static_cast<std::size_t>(begin), static_cast<std::size_t>(offset));
    }
}

// The first code point of the text; kInvalid when there is none or it is malformed.
CodePoint firstCodePoint(std::string_view text);

bool isWhiteSpace(CodePoint c);
bool isLetterOrNumber(CodePoint c);
// Also a combining mark: what stays inside a word.
bool isLetterMarkOrNumber(CodePoint c);

// Removes white space and line breaks at both ends.
std::string trimmed(std::string_view text);
bool isBlank(std::string_view text);
// Every run of white space (line breaks included) becomes one space; the ends are kept.
std::string collapsedWhiteSpace(std::string_view text);
// White space collapsed and trimmed; a text of more than `limit` characters is cut to `limit`,
// trimmed again and ended with "…".
std::string compacted(std::string_view text, std::size_t limit);

// Full Unicode case mapping, independent of the user's locale ("ß" becomes "SS").
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// Only A-Z become a-z: for keys and formats that are ASCII by definition.
std::string lowercasedASCII(std::string_view text);
// Each run of non-white-space characters with its first character in upper case and the
// rest in lower case; the white space is kept as it was.
std::string capitalizedWords(std::string_view text);
// The form texts are matched in: case folded and lower-cased, diacritics dropped ("Élodie" ->
// "elodie") and so are emoji presentation selectors (U+2764 U+FE0F -> U+2764), which change how
// a character looks, not which it is. ZWJ sequences, skin tones, flags and keycaps stay.
std::string folded(std::string_view text);

// Number of characters; once past `limit` the count stops at limit + 1, so a long text costs no
// more than its first characters.
std::size_t characterCount(std::string_view text, std::size_t limit = static_cast<std::size_t>(-1));
// Byte offset after the first `count` characters (the text's size when it has no more).
std::size_t characterBoundary(std::string_view text, std::size_t count);
// The first `count` characters (the whole text when it is shorter).
std::string characterPrefix(std::string_view text, std::size_t count);
// The characters of the text, in order.
std::vector<std::string_view> characters(std::string_view text);
// Whether a character starts (or the text ends) at this byte offset.
bool isCharacterBoundary(std::string_view text, std::size_t offset);

// UTF-8 that decodes without a bad sequence (U+0000 is valid UTF-8).
bool isValidUTF8(std::string_view text);
// The text itself when valid, else with each bad byte replaced by U+FFFD.
std::string validUTF8(std::string text);

// Every occurrence of from replaced by to.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);
// The characters with the Unicode numeric property (general categories Nd, Nl, No), in order.
std::string numericCharacters(std::string_view text);
// Lower-cased, with every character that is neither a letter nor a number replaced by "-".
std::string fileSafe(std::string_view text);

}  // namespace velmora::records::text
