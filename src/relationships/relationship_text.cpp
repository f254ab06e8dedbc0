#include "relationships/relationship_text.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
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

bool isASCII(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

icu::UnicodeString toUnicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUTF8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

bool isLetterOrNumber(UChar32 c) { return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }
bool isASCIILetterOrNumber(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Decomposed, without nonspacing marks, case-folded.
icu::UnicodeString foldUnicode(const icu::UnicodeString& s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return icu::UnicodeString(s).foldCase();
    icu::UnicodeString decomposed = nfd->normalize(s, status);
    if (U_FAILURE(status)) decomposed = s;
    icu::UnicodeString out;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
        i += U16_LENGTH(c);
    }
    return out.foldCase();
}

// Code points of the folded text, each with the index of the code point it came from.
struct FoldedText {
    std::vector<UChar32> original;
    std::vector<UChar32> folded;
    std::vector<std::size_t> origin;
};

FoldedText foldWithOrigins(std::string_view s) {
    FoldedText out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        const std::size_t index = out.original.size();
        out.original.push_back(c);
        if (c < 0) {
            out.folded.push_back(c);
            out.origin.push_back(index);
            continue;
        }
        if (c < 0x80) {
            out.folded.push_back(lowerASCII(static_cast<char>(c)));
            out.origin.push_back(index);
            continue;
        }
        const icu::UnicodeString f = foldUnicode(icu::UnicodeString(c));
        for (int32_t i = 0; i < f.length();) {
            const UChar32 fc = f.char32At(i);
            out.folded.push_back(fc);
            out.origin.push_back(index);
            i += U16_LENGTH(fc);
        }
    }
    return out;
}

}  // namespace

std::string trimmed(std::string_view text) { return records::text::trimmed(text); }

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) c = lowerASCII(c);
        return out;
    }
    return records::text::lowercased(text);
}

namespace {
// Byte offsets where each user-perceived character starts, plus the text's end.
std::vector<std::size_t> characterBoundaries(std::string_view text, std::size_t stopAfter) {
    std::vector<std::size_t> bounds{0};
    if (isASCII(text)) {
        for (std::size_t i = 0; i < text.size() && bounds.size() <= stopAfter;) {
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            bounds.push_back(i);
        }
        return bounds;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Making an iterator costs far more than using one; each thread keeps its own.
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode s = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), s));
    }();
    if (!it) return {0, text.size()};
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return {0, text.size()};
    it->setText(&ut, status);
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE && bounds.size() <= stopAfter; b = it->next()) {
        bounds.push_back(static_cast<std::size_t>(b));
    }
    utext_close(&ut);
    return bounds;
}
}  // namespace

std::size_t characterCount(std::string_view text) {
    return characterBoundaries(text, text.size() + 1).size() - 1;
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    const auto bounds = characterBoundaries(text, count);
    if (bounds.size() <= count) return std::string(text);
    return std::string(text.substr(0, bounds[count]));
}

std::string compact(std::string_view text, std::size_t limit) {
    std::string spaced;
    spaced.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    bool inSpace = false;
    while (offset < length) {
        const int32_t begin = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!inSpace) spaced += ' ';
            inSpace = true;
        } else {
            spaced.append(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(offset - begin)));
            inSpace = false;
        }
    }
    std::string result = trimmed(spaced);
    const auto bounds = characterBoundaries(result, limit + 1);
    if (bounds.size() <= limit + 1) return result;
    return trimmed(std::string_view(result).substr(0, bounds[limit])) + "\u2026";
}

std::vector<std::string> uniqued(const std::vector<std::string>& values) {
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (const auto& value : values) {
        if (value.empty()) continue;
        if (seen.insert(lowercased(value)).second) out.push_back(value);
    }
    return out;
}

std::string folded(std::string_view text) {
    if (isASCII(text)) return lowercased(text);
    return lowercased(toUTF8(foldUnicode(toUnicode(text))));
}

std::string matchingKey(std::string_view text) { return trimmed(folded(text)); }

std::vector<std::string> foldedWords(std::string_view text) {
    const std::string f = folded(text);
    std::vector<std::string> words;
    std::string current;
    const auto* bytes = reinterpret_cast<const uint8_t*>(f.data());
    const auto length = static_cast<int32_t>(f.size());
    int32_t offset = 0;
    while (offset < length) {
        const int32_t begin = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0) {
            current.append(f, static_cast<std::size_t>(begin), static_cast<std::size_t>(offset - begin));
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::string escapedPattern(std::string_view text) {
    std::string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    char buffer[16];
    while (offset < length) {
        const int32_t begin = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) c = 0xFFFD;
        if (isLetterOrNumber(c)) {
            out.append(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(offset - begin)));
        } else {
            // Every other character as a hexadecimal escape, so nothing in a name can end a
            // quotation or open a construct.
            std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

bool containsWholeWord(std::string_view text, std::string_view term) { return WholeWordPattern(term).matches(text); }

bool containsFoldedWholeWord(std::string_view text, std::string_view term) {
    if (term.empty()) return false;
    if (isASCII(text) && isASCII(term)) {
        std::size_t from = 0;
        while (from + term.size() <= text.size()) {
            const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), term.begin(),
                                        term.end(), [](char a, char b) { return lowerASCII(a) == lowerASCII(b); });
            if (it == text.end()) return false;
            const auto at = static_cast<std::size_t>(it - text.begin());
            const std::size_t end = at + term.size();
            const bool before = at > 0 && isASCIILetterOrNumber(text[at - 1]);
            const bool after = end < text.size() && isASCIILetterOrNumber(text[end]);
            if (!before && !after) return true;
            from = end;
        }
        return false;
    }
    const FoldedText hay = foldWithOrigins(text);
    const FoldedText needle = foldWithOrigins(term);
    if (needle.folded.empty()) return false;
    std::size_t from = 0;
    while (from + needle.folded.size() <= hay.folded.size()) {
        const auto it = std::search(hay.folded.begin() + static_cast<std::ptrdiff_t>(from), hay.folded.end(),
                                    needle.folded.begin(), needle.folded.end());
        if (it == hay.folded.end()) return false;
        const auto at = static_cast<std::size_t>(it - hay.folded.begin());
        const std::size_t endIndex = at + needle.folded.size();
        const std::size_t firstOriginal = hay.origin[at];
        const std::size_t lastOriginal = hay.origin[endIndex - 1];
        // A match must cover whole characters of the text.
        const bool startsClean = at == 0 || hay.origin[at - 1] != firstOriginal;
        const bool endsClean = endIndex == hay.folded.size() || hay.origin[endIndex] != lastOriginal;
        const bool before = firstOriginal > 0 && isLetterOrNumber(hay.original[firstOriginal - 1]);
        const bool after = lastOriginal + 1 < hay.original.size() && isLetterOrNumber(hay.original[lastOriginal + 1]);
        if (startsClean && endsClean && !before && !after) return true;
        from = endIndex;
    }
    return false;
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
