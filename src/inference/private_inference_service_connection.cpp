#include "inference/private_inference_service_connection.h"

#include "inference/channel/channel_messages.h"
#include "inference/channel/private_inference_channel.h"

namespace velmora::inference {

std::shared_ptr<PrivateInferenceServiceConnection> PrivateInferenceServiceConnection::activate(
    UniqueFd socket, std::shared_ptr<PrivateInferenceProgressReceiver> exported,
    std::function<void(const PrivateInferenceServiceConnection*)> endHandler) {
    auto connection = std::make_shared<PrivateInferenceServiceConnection>(std::move(socket), std::move(exported),
                                                                          std::move(endHandler));
    std::weak_ptr<PrivateInferenceServiceConnection> weak = connection;
    connection->peer_.start(
        [weak](ReceivedFrame frame) {
            if (auto self = weak.lock()) self->handleFrame(std::move(frame));
        },
        [weak] {
            if (auto self = weak.lock()) self->handleEnd();
        });
    return connection;
}

PrivateInferenceServiceConnection::PrivateInferenceServiceConnection(
    UniqueFd socket, std::shared_ptr<PrivateInferenceProgressReceiver> exported,
    std::function<void(const PrivateInferenceServiceConnection*)> endHandler)
    : peer_(std::move(socket)), exported_(std::move(exported)), endHandler_(std::move(endHandler)) {}

PrivateInferenceServiceConnection::~PrivateInferenceServiceConnection() = default;

void PrivateInferenceServiceConnection::call(const ServiceCall& message, std::span<const int> descriptors, Pending pending) {
    ServiceCall numbered = message;
    ErrorHandler undelivered;
    {
        std::lock_guard lock(mutex_);
        if (ended_) {
            undelivered = std::move(pending.onError);
        } else {
            numbered.replyID = nextReplyID_++;
            pending_.emplace(numbered.replyID, std::move(pending));
        }
    }
    if (!undelivered && peer_.send(encodeServiceCall(numbered), descriptors)) return;
    if (!undelivered) {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(numbered.replyID);
        if (it == pending_.end()) return;   // the end of the connection has reported it already
        undelivered = std::move(it->second.onError);
        pending_.erase(it);
    }
    if (undelivered) undelivered();
}

void PrivateInferenceServiceConnection::runtimeStatus(std::function<void(bool)> reply, ErrorHandler onError) {
    call({std::string(wire::kRuntimeStatus), 0, {}, {}}, {},
         {[reply = std::move(reply)](ServiceAnswer& answer) { reply(answer.value.value_or(false)); }, std::move(onError)});
}

void PrivateInferenceServiceConnection::generate(const std::string& requestData, int modelFile, DataReply reply,
                                                 ErrorHandler onError) {
    const int descriptors[] = {modelFile};
    call({std::string(wire::kGenerate), 0, requestData, {}}, descriptors,
         {[reply = std::move(reply)](ServiceAnswer& answer) { reply(std::move(answer.data), std::move(answer.error)); },
          std::move(onError)});
}

void PrivateInferenceServiceConnection::analyzeImage(const std::string& requestData, int modelFile, int imageFile,
                                                     DataReply reply, ErrorHandler onError, int projectorFile) {
    const int descriptors[] = {modelFile, imageFile, projectorFile};
    call({std::string(wire::kAnalyzeImage), 0, requestData, {}}, std::span(descriptors, projectorFile >= 0 ? 3 : 2),
         {[reply = std::move(reply)](ServiceAnswer& answer) { reply(std::move(answer.data), std::move(answer.error)); },
          std::move(onError)});
}

void PrivateInferenceServiceConnection::preload(
    const std::string& requestData, int modelFile,
    std::function<void(std::optional<bool>, std::optional<PrivateInferenceError>)> reply, ErrorHandler onError) {
    const int descriptors[] = {modelFile};
    call({std::string(wire::kPreload), 0, requestData, {}}, descriptors,
         {[reply = std::move(reply)](ServiceAnswer& answer) { reply(answer.value, std::move(answer.error)); },
          std::move(onError)});
}

void PrivateInferenceServiceConnection::cancel(const std::string& requestID, std::function<void()> reply, ErrorHandler onError) {
    call({std::string(wire::kCancel), 0, {}, requestID}, {},
         {[reply = std::move(reply)](ServiceAnswer&) { reply(); }, std::move(onError)});
}

void PrivateInferenceServiceConnection::reset(std::function<void()> reply, ErrorHandler onError) {
    call({std::string(wire::kReset), 0, {}, {}}, {}, {[reply = std::move(reply)](ServiceAnswer&) { reply(); }, std::move(onError)});
}

void PrivateInferenceServiceConnection::invalidate() { peer_.close(); }

void PrivateInferenceServiceConnection::handleFrame(ReceivedFrame frame) {
    // The service passes no handles back; any that came are closed with the frame.
    if (frame.status != ReceivedFrame::Status::complete) return;
    std::variant<ServiceAnswer, ProgressUpdate> decoded;
    try {
        decoded = decodeServiceFrame(frame.text);
    } catch (const ChannelFrameError&) {
        return;
    }
    if (auto* update = std::get_if<ProgressUpdate>(&decoded)) {
        exported_->inferenceDidUpdate(update->requestID, std::move(update->partialText));
        return;
    }
    auto& answer = std::get<ServiceAnswer>(decoded);
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(answer.replyTo);
        if (it == pending_.end()) return;   // an answer nobody waits for
        pending = std::move(it->second);
        pending_.erase(it);
    }
    pending.reply(answer);
}

void PrivateInferenceServiceConnection::handleEnd() {
    std::map<std::uint64_t, Pending> unanswered;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        unanswered.swap(pending_);
    }
    // The owner lets go of this connection before any caller waiting on it is released, so a caller's
    // next request cannot pick up the ended connection.
    if (endHandler_) endHandler_(this);
    for (auto& [id, pending] : unanswered) {
        if (pending.onError) pending.onError();
    }
}

}  // namespace velmora::inference
