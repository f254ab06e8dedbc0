#include "inference/private_inference_policies.h"

namespace velmora::inference {

std::string_view rawValue(PrivateLocalInferenceNetworkAccessPolicy) { return "prohibited"; }

std::string_view rawValue(PrivateLocalInferenceSecurityBoundary boundary) {
    return boundary == PrivateLocalInferenceSecurityBoundary::inProcessPolicyOnly ? "inProcessPolicyOnly"
                                                                                  : "appSandboxedXPCNoNetworkClientEntitlement";
}

std::optional<PrivateLocalInferenceNetworkAccessPolicy> networkAccessPolicyFromRawValue(std::string_view text) {
    if (text == "prohibited") return PrivateLocalInferenceNetworkAccessPolicy::prohibited;
    return std::nullopt;
}

std::optional<PrivateLocalInferenceSecurityBoundary> securityBoundaryFromRawValue(std::string_view text) {
    if (text == "inProcessPolicyOnly") return PrivateLocalInferenceSecurityBoundary::inProcessPolicyOnly;
    if (text == "appSandboxedXPCNoNetworkClientEntitlement") {
        return PrivateLocalInferenceSecurityBoundary::appSandboxedXPCNoNetworkClientEntitlement;
    }
    return std::nullopt;
}

}  // namespace velmora::inference
