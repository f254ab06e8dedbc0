#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "inference/channel/channel_messages.h"
#include "inference/channel/channel_peer.h"
#include "inference/channel/private_inference_error.h"
#include "inference/private_inference_progress_receiver.h"

namespace velmora::inference {

// The application's connection to the service: calls the operations of the service's interface
// and exports the progress receiver. Every call's reply handler runs at most once; when the
// message cannot be delivered, or the connection ends before the answer, its error handler runs
// instead. The end handler (interruption and invalidation alike) runs once when the connection
// ends, after the error handlers. Handlers run on the connection's reader thread, or on the
// calling thread for a message that could not be sent.
class PrivateInferenceServiceConnection final : public std::enable_shared_from_this<PrivateInferenceServiceConnection> {
public:
    using DataReply = std::function<void(std::optional<std::string> data, std::optional<PrivateInferenceError> error)>;
    using ErrorHandler = std::function<void()>;

    static std::shared_ptr<PrivateInferenceServiceConnection> activate(UniqueFd socket,
                                                                       std::shared_ptr<PrivateInferenceProgressReceiver> exported,
                                                                       std::function<void(const PrivateInferenceServiceConnection*)> endHandler);
    ~PrivateInferenceServiceConnection();

    void runtimeStatus(std::function<void(bool)> reply, ErrorHandler onError);
    void generate(const std::string& requestData, int modelFile, DataReply reply, ErrorHandler onError);
    // `projectorFile`: the model's vision projector, sent as a third descriptor when there is one (>= 0).
    void analyzeImage(const std::string& requestData, int modelFile, int imageFile, DataReply reply, ErrorHandler onError,
                      int projectorFile = -1);
    // `reply` gets whether the engine waits loaded, or the service's error.
    void preload(const std::string& requestData, int modelFile,
                 std::function<void(std::optional<bool> loaded, std::optional<PrivateInferenceError>)> reply,
                 ErrorHandler onError);
    void cancel(const std::string& requestID, std::function<void()> reply, ErrorHandler onError);
    void reset(std::function<void()> reply, ErrorHandler onError);
    // Ends the connection; pending calls get their error handlers.
    void invalidate();

    PrivateInferenceServiceConnection(UniqueFd socket, std::shared_ptr<PrivateInferenceProgressReceiver> exported,
                                      std::function<void(const PrivateInferenceServiceConnection*)> endHandler);

private:
    struct Pending {
        std::function<void(ServiceAnswer&)> reply;
        ErrorHandler onError;
    };
    void call(const ServiceCall& call, std::span<const int> descriptors, Pending pending);
    void handleFrame(ReceivedFrame frame);
    void handleEnd();

    ChannelPeer peer_;
    std::shared_ptr<PrivateInferenceProgressReceiver> exported_;
    std::function<void(const PrivateInferenceServiceConnection*)> endHandler_;
    std::mutex mutex_;
    std::uint64_t nextReplyID_ = 1;
    std::map<std::uint64_t, Pending> pending_;
    bool ended_ = false;
};

}  // namespace velmora::inference
