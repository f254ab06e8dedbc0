#pragma once

namespace velmora::app {
class Workspace;
}

namespace velmora {

// What every window runs when its content comes on screen: the controller's once-per-process
// start-up with the lock's current state, then the update availability.
void runWindowStartUp(app::Workspace& workspace);

}  // namespace velmora
