#pragma once
#include <QString>
#include <string>

namespace velmora::app {

// The text trimmed of white space and line breaks; a null QString when nothing is left.
QString trimmedNonEmpty(const QString& text);
// The present, non-blank warnings trimmed and joined by one space, first argument first.
QString mergeWarnings(const QString& first, const QString& second);
// The file name a generated picture is shown under: its id, with ".png" unless it already ends in it.
std::string pngName(const std::string& id);

}  // namespace velmora::app
