#include "import_text.h"

#include <unicode/utf8.h>

namespace velmora::vault::import_text {

std::string trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

std::string preview(std::string_view text, std::size_t maxCharacters) {
    std::string collapsed;
    bool space = false;
    for (char c : text) {
        bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
        if (blank) {
            space = !collapsed.empty();
            continue;
        }
        if (space) collapsed += ' ';
        space = false;
        collapsed += c;
    }
    int32_t length = static_cast<int32_t>(collapsed.size());
    int32_t at = 0;
    std::size_t characters = 0;
    while (at < length && characters < maxCharacters) {
        U8_FWD_1(collapsed.data(), at, length);
        ++characters;
    }
    if (at >= length) return collapsed;
    return collapsed.substr(0, static_cast<std::size_t>(at)) + "…";
}

bool isValidUTF8(std::string_view text) {
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(text.data(), at, length, c);
        if (c < 0 || c == 0) return false;
    }
    return true;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string withoutCitations(std::string_view text) {
    constexpr std::string_view kOpen = "\uE200";
    constexpr std::string_view kClose = "\uE201";
    constexpr std::string_view kSeparator = "\uE202";
    if (text.find("\xEE\x88") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::string_view rest = text.substr(at);
        std::size_t skip = 0;
        if (rest.starts_with(kOpen)) {
            auto close = rest.find(kClose, kOpen.size());
            // An open marker without its close loses only itself.
            skip = close == std::string_view::npos ? kOpen.size() : close + kClose.size();
        } else if (rest.starts_with(kClose) || rest.starts_with(kSeparator)) {
            skip = kClose.size();
        }
        if (skip == 0) {
            out += text[at++];
            continue;
        }
        at += skip;
        char next = at < text.size() ? text[at] : '\n';
        bool closes = next == '\n' || next == ' ' || next == '.' || next == ',' || next == ';' || next == ':' ||
                      next == '!' || next == '?' || next == ')';
        if (closes && !out.empty() && out.back() == ' ') out.pop_back();
    }
    return out;
}

}  // namespace velmora::vault::import_text
