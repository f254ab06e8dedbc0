#pragma once
#include <QString>

// Text rules on user-perceived characters (extended grapheme clusters) and on the Unicode
// white-space-and-newline set, shared by the reply parser and the chat's text rules.
namespace velmora::ui::chat::unicode {

// Without leading and trailing characters of category Z, U+0009..U+000D and U+0085.
QString trimmed(const QString& text);
bool isBlank(const QString& text);
// Whether text begins with prefix and the prefix ends on a character boundary.
bool startsWith(const QString& text, const QString& prefix);
// Offset of the end of the first n user-perceived characters (text.size() when shorter).
qsizetype offsetAfterCharacters(const QString& text, qsizetype n);
qsizetype characterCount(const QString& text);
// The user-perceived characters of a text.
QStringList characters(const QString& text);

}  // namespace velmora::ui::chat::unicode
