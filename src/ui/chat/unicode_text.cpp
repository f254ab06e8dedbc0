#include "ui/chat/unicode_text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QStringList>
#include <memory>

namespace velmora::ui::chat::unicode {
namespace {

bool isTrimmable(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & U_GC_Z_MASK) != 0;
}

// One character iterator per thread, pointed at the text being looked at.
class Characters {
public:
    explicit Characters(const QString& text)
        : text_(false, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size())) {
        thread_local std::unique_ptr<icu::BreakIterator> shared = [] {
            UErrorCode status = U_ZERO_ERROR;
            return std::unique_ptr<icu::BreakIterator>(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        }();
        iterator_ = shared.get();
        iterator_->setText(text_);
    }
    icu::BreakIterator& operator*() { return *iterator_; }
    icu::BreakIterator* operator->() { return iterator_; }

private:
    icu::UnicodeString text_;
    icu::BreakIterator* iterator_ = nullptr;
};

}  // namespace

QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        const char32_t c = QChar::isHighSurrogate(text[begin].unicode()) && begin + 1 < end
                               ? QChar::surrogateToUcs4(text[begin], text[begin + 1])
                               : text[begin].unicode();
        if (!isTrimmable(c)) break;
        begin += c > 0xFFFF ? 2 : 1;
    }
    while (end > begin) {
        const bool pair = end - 2 >= begin && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[end - 2], text[end - 1]) : text[end - 1].unicode();
        if (!isTrimmable(c)) break;
        end -= pair ? 2 : 1;
    }
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

bool isBlank(const QString& text) { return trimmed(text).isEmpty(); }

bool startsWith(const QString& text, const QString& prefix) {
    if (!text.startsWith(prefix)) return false;
    if (prefix.size() == text.size() || prefix.isEmpty()) return true;
    Characters it(text);
    return it->isBoundary(static_cast<int32_t>(prefix.size()));
}

qsizetype offsetAfterCharacters(const QString& text, qsizetype n) {
    if (n <= 0) return 0;
    Characters it(text);
    int32_t offset = it->first();
    for (qsizetype i = 0; i < n; ++i) {
        offset = it->next();
        if (offset == icu::BreakIterator::DONE) return text.size();
    }
    return offset;
}

qsizetype characterCount(const QString& text) {
    if (text.isEmpty()) return 0;
    Characters it(text);
    qsizetype count = 0;
    it->first();
    while (it->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

QStringList characters(const QString& text) {
    QStringList out;
    if (text.isEmpty()) return out;
    Characters it(text);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(text.mid(start, end - start));
    return out;
}

}  // namespace velmora::ui::chat::unicode
