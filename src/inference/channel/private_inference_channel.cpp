#include "inference/channel/private_inference_channel.h"

#include "platform/app_identity.h"

namespace velmora::inference {

std::string privateInferenceServiceName() { return platform::bundleScoped(".PrivateInferenceService"); }
std::string serviceErrorDomain() { return platform::bundleScoped(".private-inference"); }
std::string runtimeErrorDomain() { return platform::bundleScoped(".private-inference.runtime"); }
std::string bridgeErrorDomain() { return platform::bundleScoped(".litertlm-mac"); }

}  // namespace velmora::inference
