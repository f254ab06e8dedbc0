#include "relationships/whole_word_pattern.h"

#include <algorithm>

#include <unicode/regex.h>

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
}  // namespace

struct WholeWordPattern::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

WholeWordPattern::WholeWordPattern(std::string_view term) : term_(term), asciiTerm_(isASCII(term)) {
    if (asciiTerm_) {
        lowerASCII_ = term_;
        for (char& c : lowerASCII_) c = lowerASCII(c);
    }
}
WholeWordPattern::~WholeWordPattern() = default;
WholeWordPattern::WholeWordPattern(WholeWordPattern&&) noexcept = default;
WholeWordPattern& WholeWordPattern::operator=(WholeWordPattern&&) noexcept = default;

bool WholeWordPattern::matches(std::string_view text) const {
    if (term_.empty() || text.size() < (asciiTerm_ ? term_.size() : 1)) return false;
    if (asciiTerm_ && isASCII(text)) {
        // Within ASCII the regular expression below reduces to this scan, at every start.
        const std::string_view needle = lowerASCII_;
        for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
            if (lowerASCII(text[at]) != needle[0]) continue;
            if (!std::equal(needle.begin(), needle.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                            [](char n, char t) { return n == lowerASCII(t); })) {
                continue;
            }
            const std::size_t end = at + needle.size();
            if (at > 0 && isASCIILetterOrNumber(text[at - 1])) continue;
            if (end < text.size() && isASCIILetterOrNumber(text[end])) continue;
            return true;
        }
        return false;
    }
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
