#pragma once

namespace velmora {

// SIGTERM and SIGINT end the event loop the ordinary way, so the workspace closes cleanly.
void quitOnTerminationSignals();

}  // namespace velmora
