#include "wallet/unicode_text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace velmora::wallet::text {

namespace {

// Byte offset after the first `count` characters, or npos when the text has no more than
// `count` of them. Plain ASCII without a carriage return is one character per byte.
std::size_t characterBoundary(std::string_view text, std::size_t count) {
    if (text.size() <= count) {
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            return std::string_view::npos;
        }
    } else {
        // The byte after the cut must be ASCII too: a combining mark would join the last character.
        const auto head = text.substr(0, count + 1);
        if (head.find('\r') == std::string_view::npos &&
            std::all_of(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            return count;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!characters) return std::string_view::npos;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return std::string_view::npos;
    }
    characters->setText(utext, status);
    std::size_t seen = 0;
    std::size_t boundary = std::string_view::npos;
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next()) {
        if (++seen == count) {
            const int32_t after = characters->next();
            if (after != icu::BreakIterator::DONE) boundary = static_cast<std::size_t>(end);
            break;
        }
    }
    if (count == 0 && !text.empty()) boundary = 0;
    utext_close(utext);
    return boundary;
}

}  // namespace

std::size_t characterCount(std::string_view text, std::size_t limit) {
    std::size_t seen = 0;
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!characters) return 0;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return 0;
    }
    characters->setText(utext, status);
    while (seen <= limit && characters->next() != icu::BreakIterator::DONE) ++seen;
    utext_close(utext);
    return seen;
}

std::string characterPrefix(std::string_view text, std::size_t count) {
    const std::size_t boundary = characterBoundary(text, count);
    if (boundary == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, boundary));
}

}  // namespace velmora::wallet::text
