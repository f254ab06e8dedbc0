#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "inference_service/retained_runtime.h"
#include "inference_service/runtime_bridge.h"
#include "lm/runtime.h"

namespace velmora::inference_service {

inline constexpr const char* kGenerationAlreadyRunning = "A local generation is already running.";

// Drives the on-device runtime for one request: creates the engine and the conversation on the
// first send (seeded with the system prompt and the request's history), streams or returns the
// reply, and cancels. Each generation runs on a thread of its own that keeps the bridge alive.
// The engine, and the key/value cache the new conversation starts from, come from the retained
// runtime when the connection's last request left one for the same file and settings.
class GemmaRuntimeBridge final : public RuntimeBridge, public std::enable_shared_from_this<GemmaRuntimeBridge> {
public:
    static std::shared_ptr<GemmaRuntimeBridge> create(RuntimeBridgeParameters parameters);
    static RuntimeBridgeFactory factory();

    void sendMessageStream(const std::string& text, const std::optional<std::string>& extraContext, UpdateHandler onUpdate,
                           CompletionHandler onComplete) override;
    GemmaBridgeResult sendMessage(const std::string& text, const std::vector<std::string>& imagePaths,
                                  const std::optional<std::string>& extraContext) override;
    void cancelActiveGeneration() override;
    void dropConversationAndEngine() override;
    void handOverConversationAndEngine() override;
    bool preload() override;

    // The request's earlier turns; anything that does not qualify is left out, silently.
    static std::vector<lm::Message> initialMessages(const std::optional<std::string>& historyJSON);
    // {"turn_context": trimmed text}, or none for absent or blank text.
    static std::optional<lm::ExtraContext> extraContextDictionary(const std::optional<std::string>& text);
    // A user message: one image content per path at which a file exists now, then the text.
    static lm::Message makeMessage(const std::string& text, const std::vector<std::string>& imagePaths);
    // The cache folder, or none for "" and ":nocache".
    std::optional<std::string> resolvedCacheDirectory() const;
    lm::EngineSettings engineSettings() const;
    lm::ConversationSettings conversationSettings() const;

    explicit GemmaRuntimeBridge(RuntimeBridgeParameters parameters);

private:
    struct Task {
        std::stop_source stop;
    };
    std::shared_ptr<lm::Conversation> preparedConversation(const std::stop_token& stop);
    bool preloadOnThisThread(const std::stop_token& stop);
    GemmaBridgeResult result(std::string text) const;

    RuntimeBridgeParameters parameters_;
    std::optional<RetainedRuntimeKey> retainedKey_;   // read while the service holds the file open
    std::mutex mutex_;   // guards the three fields below
    std::shared_ptr<lm::Engine> engine_;
    std::shared_ptr<lm::Conversation> conversation_;
    std::shared_ptr<Task> activeTask_;
};

}  // namespace velmora::inference_service
