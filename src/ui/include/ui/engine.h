#pragma once

class QQmlEngine;

namespace velmora::ui {

// Makes the view module, its image providers and its fonts available to an engine.
void prepareEngine(QQmlEngine& engine);

}  // namespace velmora::ui
