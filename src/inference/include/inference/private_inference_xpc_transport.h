#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <vector>

#include "inference/channel/private_inference_error.h"
#include "inference/channel/private_inference_ipc_records.h"
#include "inference/device_capability.h"
#include "inference/local_model_descriptor.h"
#include "inference/local_model_store.h"
#include "inference/local_runtime_settings_store.h"
#include "inference/private_inference_policies.h"
#include "inference/private_inference_progress_receiver.h"

namespace velmora::inference {

struct LocalGemmaReply {
    std::string text;
    std::string backendLabel;
    std::optional<std::string> warning;
};

struct LocalVisionReply {
    std::string text;
    std::string modelDisplayName;
    std::string backendLabel;
    std::optional<std::string> warning;
};

// One earlier chat message, as far as the request's history needs it.
struct PrivateInferenceHistoryEntry {
    enum class Role { user, assistant, system };
    Role role = Role::user;
    std::string text;
};

// What the transport reads of the local model store (LocalModelStore, or a test's own).
class PrivateInferenceModelSource {
public:
    virtual ~PrivateInferenceModelSource() = default;
    virtual LocalModelDescriptor activeDescriptor() const = 0;
    virtual std::vector<LocalModelDescriptor> installedDescriptors() const = 0;
    virtual std::optional<std::filesystem::path> installedModelURL(const LocalModelDescriptor& descriptor) const = 0;
    // The vision projector beside an image-capable model; without one the model reads no pictures.
    virtual std::optional<std::filesystem::path> installedProjectorURL(const LocalModelDescriptor& descriptor) const = 0;
};

struct PrivateInferenceTransportOptions {
    std::filesystem::path serviceExecutable;                       // empty: the one beside this program
    std::chrono::steady_clock::duration deadline = std::chrono::seconds(90);
    PrivateInferenceProgressReceiver::Executor mainThread;         // empty: a delivery thread of the transport
    std::function<DeviceCapabilitySnapshot()> deviceSnapshot;      // empty: this machine's
};

// The application's only road to a language model: one bounded request at a time to the private
// inference service, with streamed partial text, a deadline, and cancellation through the
// caller's stop token. Operations block their calling thread until the request has ended.
class PrivateInferenceXPCTransport final {
public:
    PrivateInferenceXPCTransport(std::shared_ptr<const LocalModelStore> modelStore,
                                 std::shared_ptr<const LocalRuntimeSettingsStore> runtimeSettingsStore,
                                 PrivateInferenceTransportOptions options = {});
    // Any source of models; tests pass their own.
    PrivateInferenceXPCTransport(std::shared_ptr<const PrivateInferenceModelSource> modelStore,
                                 std::shared_ptr<const LocalRuntimeSettingsStore> runtimeSettingsStore,
                                 PrivateInferenceTransportOptions options = {});
    ~PrivateInferenceXPCTransport();
    PrivateInferenceXPCTransport(const PrivateInferenceXPCTransport&) = delete;
    PrivateInferenceXPCTransport& operator=(const PrivateInferenceXPCTransport&) = delete;

    LocalGemmaReply send(const std::string& content, const std::optional<std::string>& conversationID,
                         const std::string& systemPrompt, const std::optional<std::string>& extraContext,
                         const std::vector<PrivateInferenceHistoryEntry>& history, std::stop_token stop = {});
    // onUpdate gets the whole text so far, through the main-thread executor.
    LocalGemmaReply stream(const std::string& content, const std::optional<std::string>& conversationID,
                           const std::string& systemPrompt, const std::optional<std::string>& extraContext,
                           const std::vector<PrivateInferenceHistoryEntry>& history,
                           std::function<void(const std::string&)> onUpdate, std::stop_token stop = {});
    LocalVisionReply analyzeImage(const std::filesystem::path& image, const std::string& prompt,
                                  const std::string& systemPrompt, std::stop_token stop = {});
    // Starts the service when none runs and has it load the active model and run `systemPrompt` (the part
    // every turn's system prompt starts with) at low priority, kept for this connection's next request
    // as a finished turn's engine is. Blocks until the service has done so, failed, or the connection
    // ended: true when the engine waits loaded. Does nothing while a request runs (it loads the model
    // itself), and a request sent meanwhile shares the load. Stopping drops the connection unless a
    // request has started on it since. Failures are thrown as by `send`.
    bool preload(const std::string& systemPrompt, std::stop_token stop = {});
    // Stops the request in flight (its caller gets PrivateInferenceCancelled) and drops the connection.
    void abandonConnection();

    // True when the service program is present; asked anew on every read.
    bool runtimeAvailable() const;
    PrivateLocalInferenceNetworkAccessPolicy networkAccessPolicy() const {
        return PrivateLocalInferenceNetworkAccessPolicy::prohibited;
    }
    PrivateLocalInferenceSecurityBoundary securityBoundary() const {
        return PrivateLocalInferenceSecurityBoundary::appSandboxedXPCNoNetworkClientEntitlement;
    }
    // The service process started for this transport, 0 when none runs.
    pid_t servicePid() const;

    // The last eight messages without the system ones, as JSON; absent when empty or too large.
    static std::optional<std::string> historyJSON(const std::vector<PrivateInferenceHistoryEntry>& history);
    // Throws unsupportedModel when the encoded request exceeds the channel's budget.
    static std::string encodedRequest(const PrivateInferenceIPCRequest& request);
    static PrivateInferenceIPCReply decodedReply(const std::optional<std::string>& data,
                                                 const std::optional<PrivateInferenceError>& error);
    // A fresh random UUID, upper-case.
    static std::string newRequestID();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace velmora::inference
