#include "ui/chat/unicode_text.h"

#include <QStringList>
#include <string>

#include "records/text.h"

namespace velmora::ui::chat::unicode {
namespace {

std::string utf8(const QString& text) { return text.toStdString(); }
QString utf16(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QString trimmed(const QString& text) {
    const std::string whole = utf8(text);
    const std::string kept = records::text::trimmed(whole);
    return kept.size() == whole.size() ? text : utf16(kept);
}

bool isBlank(const QString& text) { return records::text::isBlank(utf8(text)); }

bool startsWith(const QString& text, const QString& prefix) {
    if (!text.startsWith(prefix)) return false;
    if (prefix.size() == text.size() || prefix.isEmpty()) return true;
    return records::text::isCharacterBoundary(utf8(text), utf8(prefix).size());
}

qsizetype offsetAfterCharacters(const QString& text, qsizetype n) {
    if (n <= 0) return 0;
    const std::string whole = utf8(text);
    return utf16(std::string_view(whole).substr(0, records::text::characterBoundary(whole, static_cast<std::size_t>(n))))
        .size();
}

qsizetype characterCount(const QString& text) {
    return static_cast<qsizetype>(records::text::characterCount(utf8(text)));
}

QStringList characters(const QString& text) {
    QStringList out;
    const std::string whole = utf8(text);
    for (const std::string_view character : records::text::characters(whole)) out.push_back(utf16(character));
    return out;
}

}  // namespace velmora::ui::chat::unicode
