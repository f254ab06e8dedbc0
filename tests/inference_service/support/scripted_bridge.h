#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "inference_service/runtime_bridge.h"

namespace velmora::inference_service::test {

// A bridge whose behaviour is chosen by the first word of the user's text:
//   "chunks A|B|C"   streams A, AB, ABC and ends with ABC
//   "slow N"         streams N chunks "wK " 20 ms apart, stopping when cancelled
//   "hang"           streams "partial" and waits until cancelled, then ends with it
//   "fail-engine" / "fail-settings" / "fail-conversation-setup" / "fail-conversation" / "fail-tool"
//                    fails as the runtime would at that step or family
//   "nothing"        ends with neither result nor failure
//   "blank", "spaces", "huge N"  ends with "  \n ", " hi ", or N bytes of "x"
//   "describe"       ends with JSON of what it was given, including the model's first bytes
//                    read through its path and the image files' first bytes
//   "report"         ends with JSON of the process's open descriptors and the work folder
//   "abort"          ends the process
//   anything else    ends with the text itself
class ScriptedBridge final : public RuntimeBridge, public std::enable_shared_from_this<ScriptedBridge> {
public:
    explicit ScriptedBridge(RuntimeBridgeParameters parameters) : parameters_(std::move(parameters)) {}

    void sendMessageStream(const std::string& text, const std::optional<std::string>& extraContext, UpdateHandler onUpdate,
                           CompletionHandler onComplete) override;
    GemmaBridgeResult sendMessage(const std::string& text, const std::vector<std::string>& imagePaths,
                                  const std::optional<std::string>& extraContext) override;
    void cancelActiveGeneration() override;
    void dropConversationAndEngine() override { dropped_ = true; }

    const RuntimeBridgeParameters& parameters() const { return parameters_; }
    int cancelCount() const { return cancels_; }
    bool dropped() const { return dropped_; }

    // Every bridge made through factory(), newest last.
    static RuntimeBridgeFactory factory();
    static std::vector<std::shared_ptr<ScriptedBridge>> made();
    static void forgetMade();

private:
    GemmaBridgeResult run(const std::string& text, const std::vector<std::string>& imagePaths,
                          const std::optional<std::string>& extraContext, const UpdateHandler& onUpdate);
    bool waitForCancel(std::chrono::milliseconds timeout);

    RuntimeBridgeParameters parameters_;
    std::mutex mutex_;
    std::condition_variable cancelled_;
    bool cancelRequested_ = false;
    bool running_ = false;
    std::atomic<int> cancels_{0};
    std::atomic<bool> dropped_{false};
};

}  // namespace velmora::inference_service::test
