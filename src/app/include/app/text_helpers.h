#pragma once
#include <QString>

namespace velmora::app {

// The text trimmed of white space and line breaks; a null QString when nothing is left.
QString trimmedNonEmpty(const QString& text);
// The present, non-blank warnings trimmed and joined by one space, first argument first.
QString mergeWarnings(const QString& first, const QString& second);

}  // namespace velmora::app
