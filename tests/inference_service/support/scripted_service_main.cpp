// The service program with a scripted bridge in place of the runtime, for end-to-end tests of
// the channel with real processes.
#include "inference_service/service_program.h"
#include "scripted_bridge.h"

int main(int argc, char** argv) {
    return velmora::inference_service::runServiceProgram(argc, argv, velmora::inference_service::test::ScriptedBridge::factory());
}
