#include "text_folding.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora::inference {

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::string trimmingWhitespaceAndPunctuation(std::string_view text) {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const auto trimmed = [](UChar32 c) { return u_isUWhiteSpace(c) || u_ispunct(c); };
    int32_t start = 0;
    int32_t end = unicode.length();
    while (start < end && trimmed(unicode.char32At(start))) start = unicode.moveIndex32(start, 1);
    while (end > start) {
        const int32_t previous = unicode.moveIndex32(end, -1);
        if (!trimmed(unicode.char32At(previous))) break;
        end = previous;
    }
    std::string result;
    unicode.tempSubStringBetween(start, end).toUTF8String(result);
    return result;
}

}  // namespace velmora::inference
