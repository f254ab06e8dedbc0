#include "inference_service/gemma_runtime_bridge.h"
#include "inference_service/service_program.h"

int main(int argc, char** argv) {
    using namespace velmora::inference_service;
    return runServiceProgram(argc, argv, GemmaRuntimeBridge::factory());
}
