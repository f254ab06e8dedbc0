#include "records/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace velmora::records::text {

namespace {

// Calls visit(codePoint, begin, end) for each code point; an invalid byte is passed as a
// negative code point so that it is never taken for white space, a letter or a number.
template <class Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        const int32_t begin = offset;
        UChar32 codePoint = 0;
        U8_NEXT(bytes, offset, length, codePoint);
        visit(codePoint, static_cast<std::size_t>(begin), static_cast<std::size_t>(offset));
    }
}

bool isWhiteSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string trimmed(std::string_view text) {
    std::size_t first = text.size();
    std::size_t last = 0;
    forEachCodePoint(text, [&](UChar32 c, std::size_t begin, std::size_t end) {
        if (isWhiteSpace(c)) return;
        if (first == text.size()) first = begin;
        last = end;
    });
    if (first == text.size()) return {};
    return std::string(text.substr(first, last - first));
}

std::string uppercased(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return toUTF8(unicode.toUpper(icu::Locale::getRoot()));
}

std::string lowercased(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return toUTF8(unicode.toLower(icu::Locale::getRoot()));
}

std::string capitalizedWords(std::string_view text) {
    std::string out;
    bool atWordStart = true;
    forEachCodePoint(text, [&](UChar32 c, std::size_t begin, std::size_t end) {
        const std::string_view piece = text.substr(begin, end - begin);
        if (isWhiteSpace(c)) {
            out += piece;
            atWordStart = true;
            return;
        }
        out += atWordStart ? uppercased(piece) : lowercased(piece);
        atWordStart = false;
    });
    return out;
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    if (from.empty()) return std::string(text);
    std::size_t position = 0;
    while (true) {
        const std::size_t found = text.find(from, position);
        if (found == std::string_view::npos) break;
        out.append(text.substr(position, found - position));
        out.append(to);
        position = found + from.size();
    }
    out.append(text.substr(position));
    return out;
}

bool isValidUTF8(std::string_view text) {
    bool valid = true;
    forEachCodePoint(text, [&](UChar32 c, std::size_t, std::size_t) { valid = valid && c >= 0; });
    return valid;
}

std::string numericCharacters(std::string_view text) {
    std::string out;
    forEachCodePoint(text, [&](UChar32 c, std::size_t begin, std::size_t end) {
        if (c < 0) return;
        const auto type = u_charType(c);
        if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) {
            out.append(text.substr(begin, end - begin));
        }
    });
    return out;
}

std::string fileSafe(std::string_view text) {
    const std::string lower = lowercased(text);
    std::string out;
    forEachCodePoint(lower, [&](UChar32 c, std::size_t begin, std::size_t end) {
        const auto category = c < 0 ? 0 : U_GET_GC_MASK(c);
        if (category & (U_GC_L_MASK | U_GC_N_MASK)) {
            out.append(std::string_view(lower).substr(begin, end - begin));
        } else {
            out += '-';
        }
    });
    return out;
}

}  // namespace velmora::records::text
