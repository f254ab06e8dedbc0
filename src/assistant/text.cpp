#include "assistant/text.h"

#include <memory>

#include "records/text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace velmora::assistant::text {
namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// One character iterator per thread: creating one is far dearer than using it.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
}

// Byte offset after `count` clusters, or npos when the text has fewer; `seen` gets the
// number of clusters walked.
std::size_t clusterBoundary(std::string_view s, std::size_t count, std::size_t& seen) {
    seen = 0;
    if (isAscii(s)) {
        std::size_t i = 0;
        while (i < s.size()) {
            if (seen == count) return i;
            i += (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            ++seen;
        }
        return seen == count ? s.size() : std::string_view::npos;
    }
    icu::BreakIterator* it = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    if (U_FAILURE(status) || it == nullptr) {
        utext_close(ut);
        return std::string_view::npos;
    }
    it->setText(ut, status);
    std::size_t result = std::string_view::npos;
    int32_t pos = it->first();
    while (true) {
        if (seen == count) {
            result = static_cast<std::size_t>(pos);
            break;
        }
        pos = it->next();
        if (pos == icu::BreakIterator::DONE) break;
        ++seen;
    }
    if (result == std::string_view::npos && seen == count) result = s.size();
    utext_close(ut);
    return result;
}

UChar32 nextCodePoint(std::string_view s, std::size_t& i) {
    int32_t index = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), index, static_cast<int32_t>(s.size()), c);
    i = static_cast<std::size_t>(index);
    return c;
}

bool isSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

bool isAlphanumeric(UChar32 c) {
    return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

std::size_t length(std::string_view s) {
    std::size_t seen = 0;
    clusterBoundary(s, static_cast<std::size_t>(-1), seen);
    return seen;
}

bool longerThan(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return false;  // a cluster has at least one byte
    std::size_t seen = 0;
    const std::size_t end = clusterBoundary(s, limit, seen);
    return end != std::string_view::npos && end < s.size();
}

std::string prefix(std::string_view s, std::size_t count) {
    std::size_t seen = 0;
    const std::size_t end = clusterBoundary(s, count, seen);
    return std::string(end == std::string_view::npos ? s : s.substr(0, end));
}

std::string trimmed(std::string_view s) { return records::text::trimmed(s); }

bool isBlank(std::string_view s) { return trimmed(s).empty(); }

std::string lowercased(std::string_view s) {
    if (isAscii(s)) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return records::text::lowercased(s);
}

std::vector<std::string> alphanumericPieces(std::string_view s) {
    std::vector<std::string> pieces(1);
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const UChar32 c = nextCodePoint(s, i);
        if (isAlphanumeric(c))
            pieces.back().append(s.substr(start, i - start));
        else
            pieces.emplace_back();
    }
    return pieces;
}

std::string collapsedWhitespace(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool inRun = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const UChar32 c = nextCodePoint(s, i);
        if (isSpace(c)) {
            if (!inRun) out.push_back(' ');
            inRun = true;
        } else {
            out.append(s.substr(start, i - start));
            inRun = false;
        }
    }
    return out;
}

std::string joinedWithOxfordComma(const std::vector<std::string>& items) {
    switch (items.size()) {
    case 0: return {};
    case 1: return items[0];
    case 2: return items[0] + " and " + items[1];
    default: {
        std::vector<std::string> head(items.begin(), items.end() - 1);
        return joined(head, ", ") + ", and " + items.back();
    }
    }
}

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
