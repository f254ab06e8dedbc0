#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "inference/channel/private_inference_ipc_records.h"

namespace velmora::inference_service {

enum class GemmaRuntimeBackendPreference { automatic, gpuOnly, cpuOnly };

// The settings of one request's generation; set once when the request's bridge is prepared.
struct GemmaRuntimeConfiguration {
    GemmaRuntimeBackendPreference backendPreference = GemmaRuntimeBackendPreference::automatic;
    std::int64_t contextWindowTokens = 0;
    std::int64_t maxOutputTokens = 0;
    std::int64_t cpuPrefillChunkSize = 0;   // held, never passed to the runtime
    std::int64_t topK = 0;
    float topP = 0;
    float temperature = 0;
    bool useVisionBackend = false;
    bool useAudioBackend = false;           // never requested

    bool operator==(const GemmaRuntimeConfiguration&) const = default;
};

// Exact, case-sensitive: "cpuOnly", "gpuOnly", anything else automatic.
GemmaRuntimeBackendPreference backendPreferenceFrom(std::string_view text);
GemmaRuntimeConfiguration configurationFor(const inference::PrivateInferenceIPCRequest& request);

// This platform has no GPU backend: automatic lets the runtime choose, which is the CPU,
// so that a default request does not always fail; gpuOnly asks for the GPU and fails there.
enum class RuntimeBackendChoice { cpu, gpu };
RuntimeBackendChoice runtimeBackendFor(GemmaRuntimeBackendPreference preference);
// "Mac CPU" or "Mac GPU": the backend the request ran on.
std::string backendLabelFor(GemmaRuntimeBackendPreference preference);

}  // namespace velmora::inference_service
