#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "inference/channel/channel_messages.h"
#include "inference/channel/channel_peer.h"
#include "inference/channel/private_inference_error.h"
#include "inference/channel/private_inference_ipc_records.h"
#include "inference_service/retained_runtime.h"
#include "inference_service/runtime_bridge.h"
#include "inference/channel/serial_queue.h"

namespace velmora::inference_service {

struct ServiceEnvironment {
    RuntimeBridgeFactory bridgeFactory;
    // The work folder "PrivateInference"; computed (and created) at each use.
    std::function<std::filesystem::path()> workFolder;
    // Keeps the engine between the requests of a connection; none: every request loads its own.
    std::shared_ptr<RetainedRuntime> retainedRuntime = nullptr;
};

// The service side of one channel connection: answers the operations of the service's
// interface, one request at a time, all request state changed only on its own serial queue.
class PrivateInferenceService final : public std::enable_shared_from_this<PrivateInferenceService> {
public:
    using DataReply = std::function<void(std::optional<std::string> data, std::optional<inference::PrivateInferenceError>)>;
    using Acknowledgement = std::function<void()>;

    // Serves an accepted connection until it ends; returns at once.
    static void serve(inference::UniqueFd connection, ServiceEnvironment environment);

    PrivateInferenceService(inference::UniqueFd connection, ServiceEnvironment environment);
    ~PrivateInferenceService();

private:
    void start();
    void handleFrame(inference::ReceivedFrame frame);
    void answerUnreadable(const inference::ServiceCall& header, bool oversized);
    DataReply dataReply(std::uint64_t replyID);
    Acknowledgement acknowledgement(std::uint64_t replyID);

    void generate(std::string requestData, inference::UniqueFd modelFile, DataReply reply);
    // `projectorFile`: the model's vision projector, sent beside the model; none (invalid) when the
    // application has none for it, and the runtime then reports that the model cannot read images.
    void analyzeImage(std::string requestData, inference::UniqueFd modelFile, inference::UniqueFd imageFile,
                      inference::UniqueFd projectorFile, DataReply reply);
    // Loads the model and runs the system prompt ahead of the connection's first request; the answer's
    // value says whether the engine waits loaded. A request arriving meanwhile waits for the load and
    // takes the engine, the prompt's run ending early.
    void preload(std::string requestData, inference::UniqueFd modelFile, std::uint64_t replyID);
    // A request has arrived: a preload in progress stops running its prompt, so that the request starts sooner.
    void yieldPreload();
    void cancel(std::string requestID, Acknowledgement ack);
    void reset(Acknowledgement ack);
    void connectionInvalidated();

    // On the queue only.
    std::shared_ptr<RuntimeBridge> prepareBridge(const inference::PrivateInferenceIPCRequest& request,
                                                 inference::UniqueFd modelFile, inference::UniqueFd projectorFile = {});
    void completeTextRequest(std::uint64_t serial, const inference::PrivateInferenceIPCRequest& request,
                             std::optional<GemmaBridgeResult> result, std::exception_ptr failure, const DataReply& reply);
    // `handOver`: the request ended well, so its engine and cache may serve the next one.
    void clearActiveRequest(bool handOver = false);

    inference::ChannelPeer connection_;
    ServiceEnvironment environment_;
    inference::SerialQueue queue_;
    const std::uint64_t owner_;   // of what this connection leaves in the retained runtime

    // Request state, read and written on queue_.
    std::shared_ptr<RuntimeBridge> activeBridge_;
    std::optional<std::string> activeRequestID_;
    std::uint64_t activeSerial_ = 0;
    std::uint64_t lastSerial_ = 0;
    inference::UniqueFd retainedModelFile_;
    inference::UniqueFd retainedImageFile_;
    inference::UniqueFd retainedProjectorFile_;
    std::optional<std::filesystem::path> retainedModelAliasURL_;
    // The bridge again, for cancelling at once when the connection ends (a vision request
    // holds the queue until its generation stops).
    std::mutex cancelMutex_;
    std::shared_ptr<RuntimeBridge> cancellableBridge_;
    bool preloading_ = false;   // cancellableBridge_ is a preload's
    bool ended_ = false;        // the connection has ended: no preload starts
};

}  // namespace velmora::inference_service
