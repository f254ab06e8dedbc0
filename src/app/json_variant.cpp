#include "app/json_variant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace velmora::app {

QVariant toVariant(const nlohmann::ordered_json& json) {
    if (json.is_null()) return {};
    // Wrapped in an array so scalars parse too.
    const std::string text = "[" + json.dump() + "]";
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    return document.array().at(0).toVariant();
}

nlohmann::ordered_json jsonFromVariant(const QVariant& value) {
    // Wrapped in a list so scalars convert too.
    const QJsonDocument document(QJsonArray{QJsonValue::fromVariant(value)});
    auto parsed = nlohmann::ordered_json::parse(document.toJson(QJsonDocument::Compact).toStdString(), nullptr, false);
    return parsed.is_array() && !parsed.empty() ? parsed[0] : nlohmann::ordered_json();
}

}  // namespace velmora::app
