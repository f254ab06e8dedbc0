#include "inference/local_gemma_bridge_service.h"

namespace velmora::inference {

LocalGemmaBridgeService::LocalGemmaBridgeService(std::shared_ptr<const LocalModelStore> modelStore,
                                                 std::shared_ptr<const LocalRuntimeSettingsStore> runtimeSettingsStore,
                                                 std::shared_ptr<PrivateInferenceXPCTransport> inferenceTransport)
    : modelStore_(std::move(modelStore)), runtimeDriver_(std::move(inferenceTransport)) {
    if (!runtimeDriver_) {
        runtimeDriver_ = std::make_shared<PrivateInferenceXPCTransport>(modelStore_, std::move(runtimeSettingsStore));
    }
}

bool LocalGemmaBridgeService::runtimeAvailable() const {
    return runtimeDriver_->runtimeAvailable() &&
           runtimeDriver_->securityBoundary() == PrivateLocalInferenceSecurityBoundary::appSandboxedXPCNoNetworkClientEntitlement;
}

bool LocalGemmaBridgeService::isAvailable() const {
    return runtimeAvailable() && modelStore_->installedModelURL(modelStore_->activeDescriptor()).has_value();
}

}  // namespace velmora::inference
