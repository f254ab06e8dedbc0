#include "inference_service/gemma_runtime_configuration.h"
#include "platform/linux_wording.h"

namespace velmora::inference_service {

GemmaRuntimeBackendPreference backendPreferenceFrom(std::string_view text) {
    if (text == "cpuOnly") return GemmaRuntimeBackendPreference::cpuOnly;
    if (text == "gpuOnly") return GemmaRuntimeBackendPreference::gpuOnly;
    return GemmaRuntimeBackendPreference::automatic;
}

GemmaRuntimeConfiguration configurationFor(const inference::PrivateInferenceIPCRequest& request) {
    GemmaRuntimeConfiguration configuration;
    configuration.backendPreference = backendPreferenceFrom(request.backendPreference);
    configuration.contextWindowTokens = request.contextWindowTokens;
    configuration.maxOutputTokens = request.maxOutputTokens;
    configuration.cpuPrefillChunkSize = request.cpuPrefillChunkSize;
    configuration.topK = request.topK;
    configuration.topP = static_cast<float>(request.topP);
    configuration.temperature = static_cast<float>(request.temperature);
    configuration.useVisionBackend = request.usesVision;
    configuration.useAudioBackend = false;
    return configuration;
}

RuntimeBackendChoice runtimeBackendFor(GemmaRuntimeBackendPreference preference) {
    return preference == GemmaRuntimeBackendPreference::gpuOnly ? RuntimeBackendChoice::gpu : RuntimeBackendChoice::cpu;
}

std::string backendLabelFor(GemmaRuntimeBackendPreference preference) {
    return platform::linuxWording(runtimeBackendFor(preference) == RuntimeBackendChoice::gpu ? "Mac GPU" : "Mac CPU");
}

}  // namespace velmora::inference_service
