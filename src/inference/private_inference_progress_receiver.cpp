#include "inference/private_inference_progress_receiver.h"

#include "inference/channel/private_inference_channel.h"

namespace velmora::inference {

PrivateInferenceProgressReceiver::PrivateInferenceProgressReceiver(Executor mainThread)
    : mainThread_(std::move(mainThread)) {}

void PrivateInferenceProgressReceiver::inferenceDidUpdate(const std::string& requestID, std::string partialText) {
    if (partialText.size() > kChannelPayloadLimitBytes) return;   // checked before any locking
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = handlers_.find(requestID);
        if (it == handlers_.end()) return;
        handler = it->second;
    }
    mainThread_([handler = std::move(handler), text = std::move(partialText)] { handler(text); });
}

void PrivateInferenceProgressReceiver::registerHandler(const std::string& requestID, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[requestID] = std::move(handler);
}

void PrivateInferenceProgressReceiver::removeHandler(const std::string& requestID) {
    std::lock_guard lock(mutex_);
    handlers_.erase(requestID);
}

}  // namespace velmora::inference
