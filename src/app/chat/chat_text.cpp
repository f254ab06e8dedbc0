#include "app/chat/chat_text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

#include "assistant/text.h"

namespace velmora::app::chat::text {

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Runs fn(start, end, ruleStatus) for each segment the break iterator finds, in byte offsets.
template <class Make, class Fn>
void forEachSegment(std::string_view text, Make make, Fn fn) {
    if (text.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(make(status));
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        fn(std::size_t{0}, text.size(), 0);
        return;
    }
    it->setText(ut, status);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        fn(static_cast<std::size_t>(start), static_cast<std::size_t>(end), it->getRuleStatus());
    }
    utext_close(ut);
}

}  // namespace

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    forEachSegment(
        text, [](UErrorCode& s) { return icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), s); },
        [&](std::size_t start, std::size_t end, int32_t) { result.push_back(text.substr(start, end - start)); });
    return result;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty()) return from <= text.size() ? from : npos;
    if (text.size() < needle.size()) return npos;
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && asciiLower(text[i + k]) == asciiLower(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return npos;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && findIgnoringCase(text.substr(0, prefix.size()), prefix) == 0;
}

bool allScalars(std::string_view text, bool (*test)(char32_t scalar)) {
    if (text.empty()) return false;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0 || !test(static_cast<char32_t>(c))) return false;
    }
    return true;
}

bool isWhitespace(std::string_view character) {
    return allScalars(character, [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; });
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    forEachSegment(
        text, [](UErrorCode& s) { return icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), s); },
        [&](std::size_t start, std::size_t end, int32_t rule) {
            // Letters, kana and ideographs; numbers and punctuation are not words here.
            if (rule >= UBRK_WORD_LETTER) result.push_back(assistant::text::lowercased(text.substr(start, end - start)));
        });
    return result;
}

}  // namespace velmora::app::chat::text
