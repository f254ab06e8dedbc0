#pragma once
#include <QStringList>
#include <vector>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace velmora::app {

// A record's JSON as the QVariant map or list QML reads.
QVariant toVariant(const nlohmann::ordered_json& json);
// The reverse, for records that come back from QML; null when the value is not JSON.
nlohmann::ordered_json jsonFromVariant(const QVariant& value);

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }
// None becomes a null QString, which QML and the controller read as "absent".
inline QString toQString(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}
inline QStringList toQStringList(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const auto& text : texts) list.push_back(QString::fromStdString(text));
    return list;
}
inline std::optional<std::string> toOptional(const QString& text) {
    if (text.isNull()) return std::nullopt;
    return text.toStdString();
}

}  // namespace velmora::app
