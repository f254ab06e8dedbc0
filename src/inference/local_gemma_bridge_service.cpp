#include "inference/local_gemma_bridge_service.h"

#include "inference/inference_service_executable.h"

namespace velmora::inference {

LocalGemmaBridgeService::LocalGemmaBridgeService(const LocalModelStore& modelStore, RuntimeCheck runtimeAvailable)
    : modelStore_(modelStore), runtimeAvailable_(std::move(runtimeAvailable)) {
    if (!runtimeAvailable_) runtimeAvailable_ = [] { return privateInferenceServiceExecutable().has_value(); };
}

bool LocalGemmaBridgeService::runtimeAvailable() const { return runtimeAvailable_(); }

bool LocalGemmaBridgeService::isAvailable() const {
    return runtimeAvailable() && modelStore_.installedModelURL(modelStore_.activeDescriptor()).has_value();
}

}  // namespace velmora::inference
