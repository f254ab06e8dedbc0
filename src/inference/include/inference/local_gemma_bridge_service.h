#pragma once
#include <memory>

#include "inference/local_model_store.h"
#include "inference/local_runtime_settings_store.h"
#include "inference/private_inference_xpc_transport.h"

namespace velmora::inference {

// The controller's handle on the on-device path: it owns the inference transport every
// caller reaches the service through, and answers whether the runtime and the active model
// are ready for it.
class LocalGemmaBridgeService final {
public:
    // Without a transport, one is created from the two stores (the program's own service).
    LocalGemmaBridgeService(std::shared_ptr<const LocalModelStore> modelStore,
                            std::shared_ptr<const LocalRuntimeSettingsStore> runtimeSettingsStore,
                            std::shared_ptr<PrivateInferenceXPCTransport> inferenceTransport = nullptr);

    // Fixed for the service's lifetime; shared so that work on other threads keeps it alive.
    const std::shared_ptr<PrivateInferenceXPCTransport>& runtimeDriver() const { return runtimeDriver_; }

    // The transport finds the service program and runs it behind the sandboxed, no-network boundary.
    bool runtimeAvailable() const;
    // The runtime is available and the active model's file is installed.
    bool isAvailable() const;

private:
    std::shared_ptr<const LocalModelStore> modelStore_;
    std::shared_ptr<PrivateInferenceXPCTransport> runtimeDriver_;
};

}  // namespace velmora::inference
