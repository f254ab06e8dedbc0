#include "unicode_text.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora::worldmodel::text {
namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isTrimmable(UChar32 c) { return u_isUWhiteSpace(c) || c == 0x85; }

icu::UnicodeString trim(const icu::UnicodeString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && isTrimmable(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start) {
        const int32_t previous = text.moveIndex32(end, -1);
        if (!isTrimmable(text.char32At(previous))) break;
        end = previous;
    }
    return icu::UnicodeString(text, start, end - start);
}

// Decomposes, drops the combining marks and recomposes: "é" becomes "e".
icu::UnicodeString withoutDiacritics(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString decomposed = nfd->normalize(text, status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        i = decomposed.moveIndex32(i, 1);
    }
    icu::UnicodeString composed = nfc->normalize(kept, status);
    return U_FAILURE(status) ? kept : composed;
}

bool isRegexMetacharacter(UChar32 c) {
    return c < 0x80 && !u_isalnum(c) && c != ' ';
}

// Calls visit(start, end) for each grapheme cluster of the text.
template <class Visit>
void forEachCharacter(const icu::UnicodeString& value, Visit visit) {
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!it) {
        for (int32_t i = 0; i < value.length(); i = value.moveIndex32(i, 1)) visit(i, value.moveIndex32(i, 1));
        return;
    }
    it->setText(value);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) visit(start, end);
}

}  // namespace

std::string trimmed(std::string_view text) { return utf8(trim(unicode(text))); }

std::string folded(std::string_view text) {
    icu::UnicodeString value = withoutDiacritics(unicode(text));
    value.foldCase();
    value = trim(value);
    value.toLower(icu::Locale::getRoot());
    return utf8(value);
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString value = unicode(text);
    value.toLower(icu::Locale::getRoot());
    return utf8(value);
}

std::string replacingNonAlphanumerics(std::string_view text, std::string_view replacement) {
    const icu::UnicodeString value = unicode(text);
    std::string out;
    forEachCharacter(value, [&](int32_t start, int32_t end) {
        const auto category = U_GET_GC_MASK(value.char32At(start));
        if (category & (U_GC_L_MASK | U_GC_N_MASK)) {
            out += utf8(icu::UnicodeString(value, start, end - start));
        } else {
            out += replacement;
        }
    });
    return out;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    forEachCharacter(unicode(text), [&](int32_t, int32_t) { ++count; });
    return count;
}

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

std::string validUtf8(std::string text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c = 0;
        int32_t at = static_cast<int32_t>(i);
        U8_NEXT(bytes, at, static_cast<int32_t>(size), c);
        if (c < 0) return utf8(unicode(text));  // ICU substitutes U+FFFD for bad sequences
        i = static_cast<std::size_t>(at);
    }
    return text;
}

}  // namespace velmora::worldmodel::text
