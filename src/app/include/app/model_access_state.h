#pragma once
#include <QString>
#include <QVariantMap>

namespace velmora::app {

// Whether this build may download a model from the hub, as the models page shows it.
// Published in AppModel.modelAccessStates as {"state": <name>, "reason": <text, only for
// "unavailable">}; modelTransferStates as {"state": "downloading" | "failed" | "idle" |
// "cancelling" | "cancelled", "progress" | "message"}. Two values are equal when their maps are.
enum class ModelAccessState { unavailable, notRequired, needsToken, unknown, checking, approved, gated };

QVariantMap modelAccessStateValue(ModelAccessState state, const QString& reason = QString());
// The note under a model for its access state; null where there is none. An unavailable
// state keeps its own reason, even an empty one.
QString modelAccessDetail(const QVariantMap& value);

}  // namespace velmora::app
