#pragma once
#include <QVariantMap>

#include "assistant/personalization_snapshot.h"

namespace velmora::app {

// The snapshot as QML reads it (appModel.personalization). Optional texts the snapshot lacks
// stay absent, so a card can tell "no text" from "an empty text".
QVariantMap personalizationVariant(const assistant::PersonalizationSnapshot& snapshot);

}  // namespace velmora::app
