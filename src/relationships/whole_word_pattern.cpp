#include "relationships/whole_word_pattern.h"

#include <algorithm>
#include <cstring>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "relationships/relationship_text.h"

namespace velmora::relationships {

namespace {
bool isASCII(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool isASCIILetterOrNumber(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// The only characters outside ASCII that fold to an ASCII letter (KELVIN SIGN, LATIN SMALL
// LETTER LONG S, LATIN CAPITAL LETTER I WITH DOT ABOVE) start with these bytes.
bool foldsToASCII(std::string_view text) {
    for (const char lead : {'\xC4', '\xC5', '\xE2'}) {
        const void* at = std::memchr(text.data(), lead, text.size());
        while (at) {
            const auto offset = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
            const std::string_view rest = text.substr(offset);
            if (rest.starts_with("\xE2\x84\xAA") || rest.starts_with("\xC5\xBF") || rest.starts_with("\xC4\xB0")) {
                return true;
            }
            at = std::memchr(text.data() + offset + 1, lead, text.size() - offset - 1);
        }
    }
    return false;
}

bool isLetterOrNumber(UChar32 c) { return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }

// Whether a letter or number of any script ends just before byte offset `at`.
bool letterOrNumberBefore(std::string_view text, std::size_t at) {
    if (at == 0) return false;
    if (static_cast<unsigned char>(text[at - 1]) < 0x80) return isASCIILetterOrNumber(text[at - 1]);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto offset = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_PREV(bytes, 0, offset, c);
    return isLetterOrNumber(c);
}

bool letterOrNumberAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return false;
    if (static_cast<unsigned char>(text[at]) < 0x80) return isASCIILetterOrNumber(text[at]);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto offset = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(bytes, offset, static_cast<int32_t>(text.size()), c);
    return isLetterOrNumber(c);
}

}  // namespace

struct WholeWordPattern::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

WholeWordPattern::WholeWordPattern(std::string_view term) : term_(term), asciiTerm_(isASCII(term)) {
    if (asciiTerm_) {
        lowerASCII_ = term_;
        for (char& c : lowerASCII_) c = lowerASCII(c);
        // Letters by how often they appear in English text, most often first; any other
        // character (a digit, a dot) is rarer still.
        static constexpr std::string_view kByFrequency = "etaoinshrdlcumwfgypbvkjxqz";
        std::size_t best = 0;
        std::size_t bestRank = 0;
        for (std::size_t i = 0; i < lowerASCII_.size(); ++i) {
            const char c = lowerASCII_[i];
            const std::size_t found = kByFrequency.find(c);
            const std::size_t rank = c == ' ' ? 0 : (found == std::string_view::npos ? 100 : found + 1);
            if (i == 0 || rank > bestRank) {
                best = i;
                bestRank = rank;
            }
        }
        anchor_ = best;
    }
}
WholeWordPattern::~WholeWordPattern() = default;
WholeWordPattern::WholeWordPattern(WholeWordPattern&&) noexcept = default;
WholeWordPattern& WholeWordPattern::operator=(WholeWordPattern&&) noexcept = default;

bool WholeWordPattern::isASCIIText(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

bool WholeWordPattern::mayFoldToASCII(std::string_view text) { return !isASCIIText(text) && foldsToASCII(text); }

bool WholeWordPattern::matches(std::string_view text, bool textIsASCII) const {
    if (term_.empty() || text.empty()) return false;
    if (asciiTerm_) {
        if (matchesBytes(text)) return true;
        if (textIsASCII || !mayFoldToASCII(text)) return false;
    }
    return matchesExpression(text);
}

namespace {
// Calls found(offset) for each whole-word occurrence of the lower-cased ASCII needle, found
// by its anchor character in either case, until found returns true.
template <class Found>
bool scanBytes(std::string_view text, std::string_view needle, std::size_t anchor, Found found) {
    const std::size_t m = needle.size();
    const char lower = needle[anchor];
    const char upper = (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - 32) : lower;
    for (int round = 0; round < 2; ++round) {
        if (round == 1 && upper == lower) break;
        const char variant = round == 0 ? lower : upper;
        std::size_t from = anchor;
        while (from < text.size()) {
            const void* hit = std::memchr(text.data() + from, variant, text.size() - from);
            if (!hit) break;
            const auto position = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
            from = position + 1;
            if (position < anchor || position - anchor + m > text.size()) continue;
            const std::size_t at = position - anchor;
            bool same = true;
            for (std::size_t j = 0; j < m && same; ++j) same = lowerASCII(text[at + j]) == needle[j];
            if (same && !letterOrNumberBefore(text, at) && !letterOrNumberAt(text, at + m) && found(at)) return true;
        }
    }
    return false;
}
}  // namespace

bool WholeWordPattern::matchesBytes(std::string_view text) const {
    if (!asciiTerm_ || term_.empty()) return false;
    return scanBytes(text, lowerASCII_, anchor_, [](std::size_t) { return true; });
}

std::vector<std::size_t> WholeWordPattern::bytesMatches(std::string_view text) const {
    std::vector<std::size_t> out;
    if (!asciiTerm_ || term_.empty()) return out;
    scanBytes(text, lowerASCII_, anchor_, [&](std::size_t at) {
        out.push_back(at);
        return false;
    });
    return out;
}

bool WholeWordPattern::matchesExpression(std::string_view text) const {
    if (term_.empty()) return false;
    if (!compiled_) {
        compiled_ = std::make_unique<Compiled>();
        const std::string source = "(?i)(?<![\\p{L}\\p{N}])" + text::escapedPattern(term_) + "(?![\\p{L}\\p{N}])";
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError{};
        compiled_->pattern.reset(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(icu::StringPiece(source.data(), static_cast<int32_t>(source.size()))), 0,
            parseError, status));
        if (U_FAILURE(status)) compiled_->pattern.reset();
    }
    if (!compiled_->pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(subject, status));
    if (U_FAILURE(status)) return false;
    const bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

}  // namespace velmora::relationships
