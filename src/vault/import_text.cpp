#include "import_text.h"

#include "records/text.h"

namespace velmora::vault::import_text {

std::string trim(std::string_view text) { return records::text::trimmed(text); }

std::string preview(std::string_view text, std::size_t maxCharacters) {
    return records::text::compacted(text, maxCharacters);
}

// A NUL byte is valid UTF-8 but never part of an export's text.
bool isValidUTF8(std::string_view text) {
    return text.find('\0') == std::string_view::npos && records::text::isValidUTF8(text);
}

std::string lower(std::string_view text) { return records::text::lowercasedASCII(text); }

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
