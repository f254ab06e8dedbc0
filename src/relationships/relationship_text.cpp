#include "relationships/relationship_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <set>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/crypto.h"
#include "records/text.h"
#include "relationships/whole_word_pattern.h"

namespace velmora::relationships {

Date wholeSeconds(Date date) { return std::chrono::floor<std::chrono::seconds>(date); }

std::string newUUIDString() {
    std::string bytes = platform::crypto::randomBytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    std::string out;
    char hex[3];
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(bytes[i]));
        out += hex;
    }
    return out;
}

namespace text {
namespace {

using records::text::CodePoint;
using records::text::isLetterOrNumber;

bool isASCII(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
bool isASCIILetterOrNumber(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Code points of the folded text, each with the index of the code point it came from.
void foldWithOrigins(std::string_view s, std::vector<UChar32>& original, std::vector<UChar32>& folded,
                     std::vector<std::size_t>& origin) {
    records::text::eachCodePoint(s, [&](CodePoint c, std::size_t begin, std::size_t end) {
        const std::size_t index = original.size();
        original.push_back(c);
        if (c < 0x80) {  // ASCII and bad bytes fold to themselves
            folded.push_back(c < 0 ? c : lowerASCII(static_cast<char>(c)));
            origin.push_back(index);
            return;
        }
        records::text::eachCodePoint(records::text::folded(s.substr(begin, end - begin)),
                                     [&](CodePoint f, std::size_t, std::size_t) {
                                         folded.push_back(f);
                                         origin.push_back(index);
                                     });
    });
}

// Whole-word search in an ASCII text lower-cased.
bool findInLowered(std::string_view lowered, std::string_view needle) {
    std::size_t from = 0;
    while (from + needle.size() <= lowered.size()) {
        const std::size_t at = lowered.find(needle, from);
        if (at == std::string_view::npos) return false;
        const std::size_t end = at + needle.size();
        const bool before = at > 0 && isASCIILetterOrNumber(lowered[at - 1]);
        const bool after = end < lowered.size() && isASCIILetterOrNumber(lowered[end]);
        if (!before && !after) return true;
        from = end;
    }
    return false;
}

// Whole-word search in a folded text.
bool findInFolded(const std::vector<UChar32>& original, const std::vector<UChar32>& folded,
                  const std::vector<std::size_t>& origin, const std::vector<UChar32>& needle) {
    std::size_t from = 0;
    while (from + needle.size() <= folded.size()) {
        const auto it = std::search(folded.begin() + static_cast<std::ptrdiff_t>(from), folded.end(), needle.begin(),
                                    needle.end());
        if (it == folded.end()) return false;
        const auto at = static_cast<std::size_t>(it - folded.begin());
        const std::size_t endIndex = at + needle.size();
        const std::size_t firstOriginal = origin[at];
        const std::size_t lastOriginal = origin[endIndex - 1];
        // A match must cover whole characters of the text.
        const bool startsClean = at == 0 || origin[at - 1] != firstOriginal;
        const bool endsClean = endIndex == folded.size() || origin[endIndex] != lastOriginal;
        const bool before = firstOriginal > 0 && isLetterOrNumber(original[firstOriginal - 1]);
        const bool after = lastOriginal + 1 < original.size() && isLetterOrNumber(original[lastOriginal + 1]);
        if (startsClean && endsClean && !before && !after) return true;
        from = endIndex;
    }
    return false;
}

// Up to three folded code points packed in 21 bits each (a missing one packs as 0), hashed to
// one of 2048 bits.
template <class CodePoint>
std::size_t startBit(const CodePoint* c, std::size_t count) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto point = i < count ? static_cast<UChar32>(c[i]) : 0;
        const std::uint64_t part = i >= count ? 0 : point < 0 ? 0x1FFFFF : static_cast<std::uint64_t>(point) + 1;
        key = (key << 21) | part;
    }
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 53);
}

template <class CodePoint>
void addStart(std::array<std::uint64_t, 32>& bits, const CodePoint* c, std::size_t remaining) {
    for (std::size_t count = 1; count <= std::min<std::size_t>(remaining, 3); ++count) {
        const std::size_t bit = startBit(c, count);
        bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

}  // namespace

std::string trimmed(std::string_view text) { return records::text::trimmed(text); }

std::string lowercased(std::string_view text) { return records::text::lowercased(text); }

std::size_t characterCount(std::string_view text) { return records::text::characterCount(text); }

std::string prefixCharacters(std::string_view text, std::size_t count) {
    return records::text::characterPrefix(text, count);
}

std::string compact(std::string_view text, std::size_t limit) { return records::text::compacted(text, limit); }

std::vector<std::string> uniqued(const std::vector<std::string>& values) {
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (const auto& value : values) {
        if (value.empty()) continue;
        if (seen.insert(lowercased(value)).second) out.push_back(value);
    }
    return out;
}

std::string folded(std::string_view text) { return records::text::folded(text); }

std::string matchingKey(std::string_view text) { return trimmed(folded(text)); }

void forEachFoldedWord(std::string_view text, const std::function<void(std::string_view)>& visit) {
    const std::string f = folded(text);
    std::size_t wordStart = 0;
    records::text::eachCodePoint(f, [&](CodePoint c, std::size_t begin, std::size_t end) {
        if (records::text::isLetterMarkOrNumber(c)) return;
        if (begin > wordStart) visit(std::string_view(f).substr(wordStart, begin - wordStart));
        wordStart = end;
    });
    if (f.size() > wordStart) visit(std::string_view(f).substr(wordStart));
}

std::vector<std::string> foldedWords(std::string_view text) {
    std::vector<std::string> words;
    forEachFoldedWord(text, [&](std::string_view word) { words.emplace_back(word); });
    return words;
}

std::string escapedPattern(std::string_view text) {
    std::string out;
    char buffer[16];
    records::text::forEachCodePoint(text, [&](CodePoint c, std::size_t begin, std::size_t end) {
        if (c < 0) c = 0xFFFD;
        if (isLetterOrNumber(c)) {
            out.append(text.substr(begin, end - begin));
        } else {
            // Every other character as a hexadecimal escape, so nothing in a name can end a
            // quotation or open a construct.
            std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
            out += buffer;
        }
    });
    return out;
}

bool containsWholeWord(std::string_view text, std::string_view term) { return WholeWordPattern(term).matches(text); }

bool containsFoldedWholeWord(std::string_view text, std::string_view term) {
    if (term.empty()) return false;
    if (isASCII(text) && isASCII(term)) return findInLowered(lowercased(text), lowercased(term));
    std::vector<UChar32> original, folded, needle, unused;
    std::vector<std::size_t> origin, unusedOrigin;
    foldWithOrigins(text, original, folded, origin);
    foldWithOrigins(term, unused, needle, unusedOrigin);
    return !needle.empty() && findInFolded(original, folded, origin, needle);
}

FoldedTerm::FoldedTerm(std::string_view term) {
    if (isASCII(term)) {
        ascii_ = lowercased(term);
        codePoints_.assign(ascii_.begin(), ascii_.end());
        return;
    }
    std::vector<UChar32> original;
    std::vector<std::size_t> origin;
    foldWithOrigins(term, original, codePoints_, origin);
    isASCII_ = std::all_of(codePoints_.begin(), codePoints_.end(), [](UChar32 c) { return c >= 0 && c < 0x80; });
    if (isASCII_) ascii_.assign(codePoints_.begin(), codePoints_.end());
}

FoldedSearchText::FoldedSearchText(std::string_view text) : isASCII_(isASCII(text)) {
    // An occurrence starts after a character that is neither a letter nor a number, at the
    // first folded code point of a character.
    if (isASCII_) {
        lowered_ = lowercased(text);
        for (std::size_t at = 0; at < lowered_.size(); ++at) {
            if (at > 0 && isASCIILetterOrNumber(lowered_[at - 1])) continue;
            addStart(starts_, lowered_.data() + at, lowered_.size() - at);
        }
    } else {
        foldWithOrigins(text, original_, folded_, origin_);
        for (std::size_t at = 0; at < folded_.size(); ++at) {
            const std::size_t character = origin_[at];
            if (at > 0 && origin_[at - 1] == character) continue;
            if (character > 0 && isLetterOrNumber(original_[character - 1])) continue;
            addStart(starts_, &folded_[at], folded_.size() - at);
        }
    }
}

bool FoldedSearchText::containsWholeWord(const FoldedTerm& term) const {
    const auto& needle = term.codePoints_;
    if (needle.empty()) return false;
    const std::size_t bit = startBit(needle.data(), std::min<std::size_t>(needle.size(), 3));
    if (!(starts_[bit / 64] & (std::uint64_t{1} << (bit % 64)))) return false;
    if (isASCII_) return term.isASCII_ && findInLowered(lowered_, term.ascii_);
    return findInFolded(original_, folded_, origin_, needle);
}

int compareIgnoringCase(std::string_view a, std::string_view b) {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The C locale maps to a byte-order collation that sees case as a primary difference.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        c->setStrength(icu::Collator::SECONDARY);
        return c;
    }();
    if (!collator) {
        const std::string la = lowercased(a), lb = lowercased(b);
        return la < lb ? -1 : (la == lb ? 0 : 1);
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

}  // namespace text
}  // namespace velmora::relationships
