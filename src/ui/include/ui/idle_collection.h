#pragma once

class QQmlEngine;

namespace velmora::ui {

// While the engine lives, its script heap is collected once the user has paused (no press, key or
// wheel for a moment) after acting, so the collection an action's garbage calls for runs in the
// pause and not in the middle of the user's next action.
void collectWhenTheUserPauses(QQmlEngine& engine);

}  // namespace velmora::ui
