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

}  // namespace velmora::app
