#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The two JSON records that cross the inference channel, shared by the application and the service.
namespace velmora::inference {

struct PrivateInferenceIPCRequest {
    std::string requestID;
    std::optional<std::string> conversationID;
    std::string modelDisplayName;
    std::string content;
    std::string systemPrompt;
    std::optional<std::string> extraContext;
    std::optional<std::string> historyJSON;
    std::string backendPreference;
    std::int64_t contextWindowTokens = 0;
    std::int64_t maxOutputTokens = 0;
    std::int64_t cpuPrefillChunkSize = 0;
    std::int64_t topK = 0;
    double topP = 0;
    double temperature = 0;
    bool usesVision = false;

    bool operator==(const PrivateInferenceIPCRequest&) const = default;
};

struct PrivateInferenceIPCReply {
    std::string requestID;
    std::string text;
    std::string modelDisplayName;
    std::string backendLabel;
    std::optional<std::string> warning;

    bool operator==(const PrivateInferenceIPCReply&) const = default;
};

// A record text that is not JSON, misses a required key or holds a value of the wrong type.
class PrivateInferenceDecodingError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compact JSON in the records' key order; absent optionals are left out.
std::string encodeRequest(const PrivateInferenceIPCRequest& request);
std::string encodeReply(const PrivateInferenceIPCReply& reply);
// Any key order; a missing or null optional is absent; unknown keys are ignored.
PrivateInferenceIPCRequest decodeRequest(std::string_view json);
PrivateInferenceIPCReply decodeReply(std::string_view json);

}  // namespace velmora::inference
