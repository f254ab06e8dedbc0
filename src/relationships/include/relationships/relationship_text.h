#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/vault_date.h"

// Text rules the relationship builders share (UTF-8 in, UTF-8 out).
namespace velmora::relationships {

using Date = vault::Date;

// The date with its fraction of a second dropped, as the people file stores dates.
Date wholeSeconds(Date date);
// A fresh random UUID in its upper-case hyphenated text form.
std::string newUUIDString();

namespace text {

std::string trimmed(std::string_view text);
std::string lowercased(std::string_view text);
// User-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view text);
// The first count user-perceived characters.
std::string prefixCharacters(std::string_view text, std::size_t count);
// Runs of white space become one space, the ends are trimmed; a text over limit
// characters is cut to limit, trimmed again and ended with "…".
std::string compact(std::string_view text, std::size_t limit);
// Empty strings dropped, then the first of each case-insensitive spelling kept.
std::vector<std::string> uniqued(const std::vector<std::string>& values);

// Case- and diacritic-folded form ("Élodie" -> "elodie"), lower-cased.
std::string folded(std::string_view text);
// The matching key of a name: folded, lower-cased, trimmed.
std::string matchingKey(std::string_view text);
// Pieces of the folded text between characters that are neither letters nor numbers.
std::vector<std::string> foldedWords(std::string_view text);
// Each of those pieces in order, without collecting them.
void forEachFoldedWord(std::string_view text, const std::function<void(std::string_view)>& visit);

// A regular-expression literal that matches exactly the text.
std::string escapedPattern(std::string_view text);

// True when the term occurs in the text, case-insensitively, with neither a letter nor a
// number of any script just before or after it; the term is taken literally.
bool containsWholeWord(std::string_view text, std::string_view term);

// The same test ignoring diacritics as well; after an occurrence with a letter or number
// beside it the search continues from that occurrence's end.
bool containsFoldedWholeWord(std::string_view text, std::string_view term);

// A term folded once for containsFoldedWholeWord searches of many texts.
class FoldedTerm {
public:
    explicit FoldedTerm(std::string_view term);

private:
    friend class FoldedSearchText;
    std::vector<std::int32_t> codePoints_;
    std::string ascii_;  // the code points as bytes, when every one is ASCII
    bool isASCII_ = true;
};

// A text folded once for many containsFoldedWholeWord searches. It also keeps a hash set (as
// bits) of the first one, two and three folded characters at every place an occurrence could
// start, so most texts refuse a term without being searched.
class FoldedSearchText {
public:
    explicit FoldedSearchText(std::string_view text);
    // The same answer as containsFoldedWholeWord(text, term).
    bool containsWholeWord(const FoldedTerm& term) const;

private:
    bool isASCII_ = true;
    std::string lowered_;                  // an ASCII text, lower-cased
    std::vector<std::int32_t> original_;   // else its code points,
    std::vector<std::int32_t> folded_;     // their folded code points
    std::vector<std::size_t> origin_;      // and which code point each came from
    std::array<std::uint64_t, 32> starts_{};
};

// Locale-aware comparison that ignores letter case (negative, zero, positive).
int compareIgnoringCase(std::string_view a, std::string_view b);

// "s" unless count is exactly 1.
inline const char* pluralS(long long count) { return count == 1 ? "" : "s"; }

}  // namespace text
}  // namespace velmora::relationships
