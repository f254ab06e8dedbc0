#pragma once
#include <functional>

#include "inference/local_model_store.h"

namespace velmora::inference {

// The controller's handle on the on-device path: whether the inference service can run
// here, and whether the active model is ready for it.
class LocalGemmaBridgeService final {
public:
    using RuntimeCheck = std::function<bool()>;

    // runtimeAvailable reports whether the inference service can be started; by default,
    // whether its program is installed beside the application.
    explicit LocalGemmaBridgeService(const LocalModelStore& modelStore, RuntimeCheck runtimeAvailable = {});

    bool runtimeAvailable() const;
    // The runtime is available and the active model's file is installed.
    bool isAvailable() const;

private:
    const LocalModelStore& modelStore_;
    RuntimeCheck runtimeAvailable_;
};

}  // namespace velmora::inference
