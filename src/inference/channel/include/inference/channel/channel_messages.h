#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "inference/channel/private_inference_error.h"

// The frames of the inference channel. A call of the service's interface is
//   {"message": <wire name>, "replyID": n, "requestData"|"requestID": ...}
// with the model (and image) handles attached; its answer is
//   {"replyTo": n, "data"|"error"|"value": ...}
// and a progress update from the service is
//   {"message": "inferenceDidUpdateWithRequestID:partialText:", "requestID": ..., "partialText": ...}.
namespace velmora::inference {

class ChannelFrameError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServiceCall {
    std::string message;                       // one of the wire names of the service's interface
    std::uint64_t replyID = 0;
    std::optional<std::string> requestData;    // generate, analyze image and preload
    std::optional<std::string> requestID;      // cancel
};

struct ServiceAnswer {
    std::uint64_t replyTo = 0;
    std::optional<std::string> data;                    // reply data of generate and analyze image
    std::optional<PrivateInferenceError> error;         // or their error
    std::optional<bool> value;                          // runtime status, preload
};

struct ProgressUpdate {
    std::string requestID;
    std::string partialText;
};

std::string encodeServiceCall(const ServiceCall& call);
ServiceCall decodeServiceCall(std::string_view frame);   // throws ChannelFrameError
// The message name and reply identifier from the start of a frame that could not be read whole.
std::optional<ServiceCall> recoverServiceCallHeader(std::string_view framePrefix);

std::string encodeServiceAnswer(const ServiceAnswer& answer);
std::string encodeProgressUpdate(const ProgressUpdate& update);
// A frame that the service sends to the application.
std::variant<ServiceAnswer, ProgressUpdate> decodeServiceFrame(std::string_view frame);   // throws ChannelFrameError

}  // namespace velmora::inference
