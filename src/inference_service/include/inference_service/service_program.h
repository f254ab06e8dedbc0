#pragma once
#include <filesystem>

#include "inference_service/runtime_bridge.h"

namespace velmora::inference_service {

// The service's work folder: "PrivateInference" in the service's own cache folder
// ($XDG_CACHE_HOME/<service name>), created 0700 when missing.
std::filesystem::path serviceWorkFolder();

// The service program: closes every inherited descriptor but its lifeline, listens on the
// service's socket, installs the sandbox, tells the application it is ready, then serves each
// connection of its own user until the application closes the lifeline.
// Arguments: --lifeline-fd=<n>. Returns the exit status when it cannot start.
int runServiceProgram(int argc, char** argv, RuntimeBridgeFactory bridgeFactory);

}  // namespace velmora::inference_service
