#include "reasoning_text.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace velmora::worldmodel::text {

std::string prefixCharacters(std::string_view text, std::size_t count) {
    const icu::UnicodeString value =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t end = 0;
    if (it) {
        it->setText(value);
        int32_t boundary = it->first();
        for (std::size_t taken = 0; taken < count; ++taken) {
            boundary = it->next();
            if (boundary == icu::BreakIterator::DONE) {
                boundary = value.length();
                break;
            }
        }
        end = boundary;
    } else {
        for (std::size_t taken = 0; taken < count && end < value.length(); ++taken) end = value.moveIndex32(end, 1);
    }
    std::string out;
    icu::UnicodeString(value, 0, end).toUTF8String(out);
    return out;
}

bool containsAny(std::string_view lowercasedText, const std::vector<std::string_view>& phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](std::string_view phrase) { return lowercasedText.find(phrase) != std::string_view::npos; });
}

std::vector<std::string> sortedUnique(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<std::string> sortedUnion(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> all = a;
    all.insert(all.end(), b.begin(), b.end());
    return sortedUnique(std::move(all));
}

long long roundedHalfAway(double value) { return std::llround(value); }

}  // namespace velmora::worldmodel::text

namespace velmora::worldmodel::text {
std::string caseFolded(std::string_view text) {
    icu::UnicodeString value =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    value.foldCase();
    std::string out;
    value.toUTF8String(out);
    return out;
}
}  // namespace velmora::worldmodel::text
