#include "app/text_helpers.h"

namespace velmora::app {

QString trimmedNonEmpty(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString() : trimmed;
}

QString mergeWarnings(const QString& first, const QString& second) {
    const QString a = trimmedNonEmpty(first);
    const QString b = trimmedNonEmpty(second);
    if (a.isNull()) return b;
    if (b.isNull()) return a;
    return a + QLatin1Char(' ') + b;
}

std::string pngName(const std::string& id) { return id.ends_with(".png") ? id : id + ".png"; }

}  // namespace velmora::app
