#include "unicode_text.h"

#include <memory>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "records/text.h"

namespace velmora::worldmodel::text {
namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

bool isRegexMetacharacter(UChar32 c) {
    return c < 0x80 && !u_isalnum(c) && c != ' ';
}

}  // namespace

std::string trimmed(std::string_view text) { return records::text::trimmed(text); }

std::string folded(std::string_view text) { return records::text::trimmed(records::text::folded(text)); }

std::string lowercased(std::string_view text) { return records::text::lowercased(text); }

std::string replacingNonAlphanumerics(std::string_view text, std::string_view replacement) {
    std::string out;
    for (const std::string_view character : records::text::characters(text)) {
        if (records::text::isLetterOrNumber(records::text::firstCodePoint(character)))
            out += character;
        else
            out += replacement;
    }
    return out;
}

std::size_t characterCount(std::string_view text) { return records::text::characterCount(text); }

struct WholeWordMatcher::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> matcher;
    icu::UnicodeString subject;
};

WholeWordMatcher::WholeWordMatcher(const std::vector<std::string>& terms) {
    if (terms.empty()) return;
    // Escaped character by character: a \Q...\E quote would break on a term containing "\E".
    icu::UnicodeString pattern(u"(?i)(?<![\\p{L}\\p{N}])(?:");
    for (std::size_t t = 0; t < terms.size(); ++t) {
        if (t > 0) pattern.append(u'|');
        const icu::UnicodeString literal = unicode(terms[t]);
        for (int32_t i = 0; i < literal.length(); i = literal.moveIndex32(i, 1)) {
            const UChar32 c = literal.char32At(i);
            if (isRegexMetacharacter(c)) pattern.append(u'\\');
            pattern.append(c);
        }
    }
    pattern.append(u")(?![\\p{L}\\p{N}])");
    UErrorCode status = U_ZERO_ERROR;
    auto compiled = std::make_unique<Compiled>();
    compiled->pattern.reset(icu::RegexPattern::compile(pattern, 0, status));
    if (U_FAILURE(status)) return;
    compiled->matcher.reset(compiled->pattern->matcher(status));
    if (U_FAILURE(status)) return;
    compiled_ = std::move(compiled);
}

WholeWordMatcher::~WholeWordMatcher() = default;

bool WholeWordMatcher::matches(std::string_view text) {
    if (!compiled_) return false;
    compiled_->subject = unicode(text);
    compiled_->matcher->reset(compiled_->subject);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = compiled_->matcher->find(status);
    return U_SUCCESS(status) && found;
}

bool containsWholeWord(std::string_view text, std::string_view term) {
    return WholeWordMatcher({std::string(term)}).matches(text);
}

std::string validUtf8(std::string text) { return records::text::validUTF8(std::move(text)); }

}  // namespace velmora::worldmodel::text
