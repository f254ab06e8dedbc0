#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "inference/channel/serial_queue.h"
#include "inference/private_inference_request_lifecycle.h"
#include "inference/private_inference_service_connection.h"
#include "inference/private_inference_service_launcher.h"
#include "inference/private_inference_xpc_transport.h"

namespace velmora::inference {

// The transport's state and its one road to the service, shared with the handlers it installs
// (which hold it weakly).
struct PrivateInferenceXPCTransport::Core : std::enable_shared_from_this<Core> {
    using Lifecycle = PrivateInferenceRequestLifecycle<PrivateInferenceIPCReply>;
    struct ActiveRequest {
        std::string id;
        std::shared_ptr<Lifecycle> lifecycle;
    };
    struct Proxy {
        std::shared_ptr<PrivateInferenceServiceConnection> connection;
        PrivateInferenceServiceConnection::ErrorHandler errorHandler;
    };

    Core(std::shared_ptr<const PrivateInferenceModelSource> models, std::shared_ptr<const LocalRuntimeSettingsStore> settings,
         PrivateInferenceTransportOptions options);

    PrivateInferenceIPCReply performRequest(const PrivateInferenceIPCRequest& request, int modelFile,
                                            std::optional<int> imageFile,
                                            std::function<void(const std::string&)> onUpdate, std::stop_token stop,
                                            int projectorFile = -1);
    bool performPreload(const PrivateInferenceIPCRequest& request, int modelFile, std::stop_token stop);
    void finishRequest(const std::string& id, const Lifecycle::Outcome& outcome);
    std::optional<Proxy> serviceProxy(const std::string& requestID, PrivateInferenceServiceConnection::ErrorHandler errorHandler);
    std::shared_ptr<PrivateInferenceServiceConnection> resolvedConnection(const std::string& requestID);   // under connectionLock
    std::shared_ptr<PrivateInferenceServiceConnection> openConnection();   // under connectionLock; null when the service cannot start
    void connectionEnded(const PrivateInferenceServiceConnection* ended);
    void abandonConnection();

    std::shared_ptr<const PrivateInferenceModelSource> modelStore;
    std::shared_ptr<const LocalRuntimeSettingsStore> runtimeSettingsStore;
    PrivateInferenceTransportOptions options;
    std::shared_ptr<SerialQueue> deliveryQueue;   // only when no main-thread executor was given
    std::shared_ptr<PrivateInferenceProgressReceiver> progressReceiver;
    std::unique_ptr<PrivateInferenceServiceLauncher> launcher;

    std::mutex connectionLock;
    std::shared_ptr<PrivateInferenceServiceConnection> connection;
    std::optional<ActiveRequest> activeRequest;
};

}  // namespace velmora::inference
