#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What both ends of the inference channel agree on: the service's name, the payload bounds,
// the wire names of the operations and the error domains.
namespace velmora::inference {

// The bundle identifier followed by ".PrivateInferenceService"; it also names the socket.
std::string privateInferenceServiceName();

inline constexpr std::size_t kChannelPayloadLimitBytes = 524288;   // request, reply, partial text
inline constexpr std::size_t kHistoryLimitBytes = 131072;
inline constexpr std::int64_t kImageFileLimitBytes = 50331648;

namespace wire {
// Operations of the service's interface, in its declaration order.
inline constexpr std::string_view kRuntimeStatus = "runtimeStatusWithReply:";
inline constexpr std::string_view kGenerate = "generateWithRequestData:modelFile:withReply:";
inline constexpr std::string_view kAnalyzeImage = "analyzeImageWithRequestData:modelFile:imageFile:withReply:";
inline constexpr std::string_view kCancel = "cancelWithRequestID:withReply:";
inline constexpr std::string_view kReset = "resetWithReply:";
// Loads the model a request record names ahead of the first request and runs its system prompt; the
// answer's value says whether the engine waits loaded.
inline constexpr std::string_view kPreload = "preloadWithRequestData:modelFile:withReply:";
// The application's progress interface.
inline constexpr std::string_view kInferenceDidUpdate = "inferenceDidUpdateWithRequestID:partialText:";
}  // namespace wire

// Error domains of the service.
std::string serviceErrorDomain();   // ".private-inference", code 4101
std::string runtimeErrorDomain();   // ".private-inference.runtime", codes 4210 to 4290
std::string bridgeErrorDomain();    // ".litertlm-mac", code 2101

inline constexpr std::int64_t kServiceErrorCode = 4101;
inline constexpr std::int64_t kBridgeErrorCode = 2101;
// The runtime domain's code for a prompt that does not fit the model's context window.
inline constexpr std::int64_t kContextWindowExceededCode = 4260;

}  // namespace velmora::inference
