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

namespace {

// Case and diacritic folding of a run of non-ASCII text: decompose, drop the
// non-spacing marks, fold case.
void foldUnicodeRun(std::string_view run, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(run.data(), static_cast<int32_t>(run.size())));
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    if (U_FAILURE(status)) decomposed = source;
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        i += U16_LENGTH(c);
    }
    stripped.foldCase(U_FOLD_CASE_DEFAULT);
    stripped.toUTF8String(out);
}

// Scripts written without spaces need ICU's dictionary word breaks; they all lie above
// U+0800, so only text with three- or four-byte sequences takes that path.
bool needsDictionaryBreaks(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
}

icu::BreakIterator* wordBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return breaks.get();
}

}  // namespace

std::string fold(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
        foldUnicodeRun(text.substr(i, end - i), folded);
        i = end;
    }
    return folded;
}

void appendWords(std::string_view folded, std::vector<std::string_view>& out) {
    icu::BreakIterator* breaks = needsDictionaryBreaks(folded) ? wordBreaks() : nullptr;
    if (!breaks) {
        splitPiece(folded, out);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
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
    // Detach the text before it goes away.
    UText* empty = utext_openUTF8(nullptr, "", 0, &status);
    breaks->setText(empty, status);
    utext_close(empty);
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
