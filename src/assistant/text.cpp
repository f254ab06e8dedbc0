#include "assistant/text.h"

#include "records/lists.h"
#include "records/text.h"

namespace velmora::assistant::text {

std::size_t length(std::string_view s) { return records::text::characterCount(s); }

bool longerThan(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return false;  // a character has at least one byte
    return records::text::characterCount(s, limit) > limit;
}

std::string prefix(std::string_view s, std::size_t count) { return records::text::characterPrefix(s, count); }

std::string trimmed(std::string_view s) { return records::text::trimmed(s); }

bool isBlank(std::string_view s) { return records::text::isBlank(s); }

std::string lowercased(std::string_view s) { return records::text::lowercased(s); }

// Letters, marks and digits stay together: a combining accent belongs to its word.
std::vector<std::string> alphanumericPieces(std::string_view s) {
    std::vector<std::string> pieces(1);
    records::text::forEachCodePoint(s, [&](records::text::CodePoint c, std::size_t begin, std::size_t end) {
        if (records::text::isLetterMarkOrNumber(c))
            pieces.back().append(s.substr(begin, end - begin));
        else
            pieces.emplace_back();
    });
    return pieces;
}

std::string collapsedWhitespace(std::string_view s) { return records::text::collapsedWhiteSpace(s); }

std::string joinedWithOxfordComma(const std::vector<std::string>& items) { return records::text::listed(items); }

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::size_t size = 0;
    for (const auto& item : items) size += item.size() + separator.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.append(separator);
        out.append(items[i]);
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool containsAny(std::string_view s, const std::vector<std::string_view>& phrases) {
    for (auto phrase : phrases)
        if (contains(s, phrase)) return true;
    return false;
}

std::vector<std::string> uniqued(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        bool seen = false;
        for (const auto& kept : out)
            if (kept == item) { seen = true; break; }
        if (!seen) out.push_back(item);
    }
    return out;
}

}  // namespace velmora::assistant::text
