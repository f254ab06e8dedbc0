#include "search_text.h"

#include <algorithm>
#include <array>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace velmora::vault::search_text {
namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isASCIIWordChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isWordCodePoint(UChar32 c) {
    return (U_MASK(u_charType(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Splits one piece at every character that is not a letter, mark or digit.
void splitPiece(std::string_view piece, std::vector<std::string_view>& out) {
    std::size_t start = std::string_view::npos;
    int32_t length = static_cast<int32_t>(piece.size());
    for (int32_t i = 0; i < length;) {
        int32_t begin = i;
        UChar32 c;
        U8_NEXT(piece.data(), i, length, c);
        bool word = c >= 0 && (c < 0x80 ? isASCIIWordChar(static_cast<unsigned char>(c)) : isWordCodePoint(c));
        if (word && start == std::string_view::npos) start = static_cast<std::size_t>(begin);
        if (!word && start != std::string_view::npos) {
            out.push_back(piece.substr(start, static_cast<std::size_t>(begin) - start));
            start = std::string_view::npos;
        }
    }
    if (start != std::string_view::npos) out.push_back(piece.substr(start));
}

constexpr std::array<std::string_view, 48> kFunctionWords = {
    "a",    "an",    "and",   "are",  "as",   "at",   "be",   "but",  "by",    "can",  "did",   "do",
    "does", "for",   "from",  "had",  "has",  "have", "how",  "i",    "in",    "is",   "it",    "its",
    "me",   "my",    "of",    "on",   "or",   "our",  "so",   "that", "the",   "their", "them", "then",
    "there", "this", "to",    "was",  "we",   "were", "what", "when", "which", "who",  "with",  "you",
};

bool isFunctionWord(std::string_view word) {
    return std::find(kFunctionWords.begin(), kFunctionWords.end(), word) != kFunctionWords.end();
}

}  // namespace

std::string fold(std::string_view text) {
    if (isASCII(text)) {
        std::string folded(text);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    if (U_FAILURE(status)) decomposed = source;
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        i += U16_LENGTH(c);
    }
    stripped.foldCase(U_FOLD_CASE_DEFAULT);
    std::string folded;
    stripped.toUTF8String(folded);
    return folded;
}

void appendWords(std::string_view folded, std::vector<std::string_view>& out) {
    if (isASCII(folded)) {
        splitPiece(folded, out);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        splitPiece(folded, out);
        return;
    }
    UText* utext = utext_openUTF8(nullptr, folded.data(), static_cast<int64_t>(folded.size()), &status);
    breaks->setText(utext, status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        splitPiece(folded, out);
        return;
    }
    // With UTF-8 text the boundaries are byte offsets.
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        if (breaks->getRuleStatus() == UBRK_WORD_NONE) continue;
        splitPiece(folded.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)), out);
    }
    utext_close(utext);
}

std::vector<std::string> queryTerms(std::string_view query) {
    std::string folded = fold(query);
    std::vector<std::string_view> pieces;
    appendWords(folded, pieces);
    std::vector<std::string> terms;
    for (std::string_view piece : pieces) {
        bool oneLetter = piece.size() == 1 && !(piece[0] >= '0' && piece[0] <= '9');
        if (oneLetter || isFunctionWord(piece)) continue;
        if (std::find(terms.begin(), terms.end(), piece) == terms.end()) terms.emplace_back(piece);
    }
    return terms;
}

}  // namespace velmora::vault::search_text
