#pragma once
#include <optional>
#include <string_view>

namespace velmora::inference {

enum class PrivateLocalInferenceNetworkAccessPolicy { prohibited };
enum class PrivateLocalInferenceSecurityBoundary { inProcessPolicyOnly, appSandboxedXPCNoNetworkClientEntitlement };

std::string_view rawValue(PrivateLocalInferenceNetworkAccessPolicy policy);
std::string_view rawValue(PrivateLocalInferenceSecurityBoundary boundary);
// Exact case names only.
std::optional<PrivateLocalInferenceNetworkAccessPolicy> networkAccessPolicyFromRawValue(std::string_view text);
std::optional<PrivateLocalInferenceSecurityBoundary> securityBoundaryFromRawValue(std::string_view text);

}  // namespace velmora::inference
