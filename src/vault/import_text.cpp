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

}  // namespace velmora::vault::import_text
