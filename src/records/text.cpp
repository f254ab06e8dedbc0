#include "records/text.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace velmora::records::text {

namespace {

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Calls visit(end) at the end of each character while it returns true. Making a break
// iterator costs far more than using one, so each thread keeps its own; plain ASCII needs
// none (only CR LF joins two bytes).
template <class Visit>
void eachCharacterEnd(std::string_view text, Visit visit) {
    if (isASCII(text)) {
        for (std::size_t i = 0; i < text.size();) {
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            if (!visit(i)) return;
        }
        return;
    }
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (!iterator || U_FAILURE(status)) {
        utext_close(&ut);
        eachCodePoint(text, [&](CodePoint, std::size_t, std::size_t end) { visit(end); });
        return;
    }
    iterator->setText(&ut, status);
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
        if (!visit(static_cast<std::size_t>(end))) break;
    utext_close(&ut);
}

// Marks that only change how a character is drawn: the variation selectors.
bool isPresentationSelector(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR); }

}  // namespace

void forEachCodePoint(std::string_view text, const std::function<void(CodePoint, std::size_t, std::size_t)>& visit) {
    eachCodePoint(text, visit);
}

CodePoint firstCodePoint(std::string_view text) {
    if (text.empty()) return kInvalid;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, static_cast<int32_t>(text.size()), c);
    return c < 0 ? kInvalid : c;
}

bool isWhiteSpace(CodePoint c) { return c >= 0 && u_isUWhiteSpace(c); }

bool isLetterOrNumber(CodePoint c) { return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }

bool isLetterMarkOrNumber(CodePoint c) {
    return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::string trimmed(std::string_view text) {
    std::size_t first = text.size();
    std::size_t last = 0;
    eachCodePoint(text, [&](CodePoint c, std::size_t begin, std::size_t end) {
        if (isWhiteSpace(c)) return;
        if (first == text.size()) first = begin;
        last = end;
    });
    if (first == text.size()) return {};
    return std::string(text.substr(first, last - first));
}

bool isBlank(std::string_view text) {
    bool blank = true;
    eachCodePoint(text, [&](CodePoint c, std::size_t, std::size_t) { blank = blank && isWhiteSpace(c); });
    return blank;
}

std::string collapsedWhiteSpace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inSpace = false;
    eachCodePoint(text, [&](CodePoint c, std::size_t begin, std::size_t end) {
        if (isWhiteSpace(c)) {
            if (!inSpace) out += ' ';
            inSpace = true;
            return;
        }
        out.append(text.substr(begin, end - begin));
        inSpace = false;
    });
    return out;
}

std::string compacted(std::string_view text, std::size_t limit) {
    std::string result = trimmed(collapsedWhiteSpace(text));
    const std::size_t cut = characterBoundary(result, limit);
    if (cut == result.size()) return result;
    return trimmed(std::string_view(result).substr(0, cut)) + "\u2026";
}

std::string uppercased(std::string_view text) { return toUTF8(toUnicode(text).toUpper(icu::Locale::getRoot())); }

std::string lowercased(std::string_view text) {
    if (isASCII(text)) return lowercasedASCII(text);
    return toUTF8(toUnicode(text).toLower(icu::Locale::getRoot()));
}

std::string lowercasedASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string capitalizedWords(std::string_view text) {
    std::string out;
    bool atWordStart = true;
    eachCodePoint(text, [&](CodePoint c, std::size_t begin, std::size_t end) {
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

std::string folded(std::string_view text) {
    if (isASCII(text)) return lowercasedASCII(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString value = toUnicode(text);
    if (U_SUCCESS(status)) {
        const icu::UnicodeString decomposed = nfd->normalize(value, status);
        if (U_SUCCESS(status)) {
            icu::UnicodeString kept;
            for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
                const UChar32 c = decomposed.char32At(i);
                if (u_charType(c) != U_NON_SPACING_MARK && !isPresentationSelector(c)) kept.append(c);
            }
            value = nfc->normalize(kept, status);
            if (U_FAILURE(status)) value = kept;
        }
    }
    value.foldCase();
    return toUTF8(value.toLower(icu::Locale::getRoot()));
}

std::size_t characterCount(std::string_view text, std::size_t limit) {
    std::size_t seen = 0;
    eachCharacterEnd(text, [&](std::size_t) { return ++seen <= limit; });
    return seen;
}

std::size_t characterBoundary(std::string_view text, std::size_t count) {
    if (count == 0) return 0;
    if (count >= text.size() && isASCII(text)) return text.size();
    std::size_t seen = 0;
    std::size_t boundary = text.size();
    eachCharacterEnd(text, [&](std::size_t end) {
        if (++seen < count) return true;
        boundary = end;
        return false;
    });
    return boundary;
}

std::string characterPrefix(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, characterBoundary(text, count)));
}

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    eachCharacterEnd(text, [&](std::size_t end) {
        out.push_back(text.substr(start, end - start));
        start = end;
        return true;
    });
    return out;
}

bool isCharacterBoundary(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset == text.size()) return true;
    if (offset > text.size()) return false;
    bool boundary = false;
    eachCharacterEnd(text, [&](std::size_t end) {
        boundary = end == offset;
        return end < offset;
    });
    return boundary;
}

bool isValidUTF8(std::string_view text) {
    bool valid = true;
    eachCodePoint(text, [&](CodePoint c, std::size_t, std::size_t) { valid = valid && c != kInvalid; });
    return valid;
}

std::string validUTF8(std::string text) {
    if (isValidUTF8(text)) return text;
    std::string out;
    out.reserve(text.size() + 8);
    eachCodePoint(text, [&](CodePoint c, std::size_t begin, std::size_t end) {
        if (c == kInvalid)
            out += "\uFFFD";
        else
            out.append(text, begin, end - begin);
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

std::string numericCharacters(std::string_view text) {
    std::string out;
    eachCodePoint(text, [&](CodePoint c, std::size_t begin, std::size_t end) {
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
    eachCodePoint(lower, [&](CodePoint c, std::size_t begin, std::size_t end) {
        if (isLetterOrNumber(c)) {
            out.append(std::string_view(lower).substr(begin, end - begin));
        } else {
            out += '-';
        }
    });
    return out;
}

}  // namespace velmora::records::text
