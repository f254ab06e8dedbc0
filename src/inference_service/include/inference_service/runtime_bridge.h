#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inference_service/gemma_runtime_configuration.h"

namespace velmora::inference_service {

struct GemmaBridgeResult {
    std::string text;
    std::string backendLabel;
    std::optional<std::string> warning;

    bool operator==(const GemmaBridgeResult&) const = default;
};

// What the service asks of the bridge over the language-model runtime for one request.
// GemmaRuntimeBridge drives the on-device runtime; tests put a scripted bridge in its place.
class RuntimeBridge {
public:
    using UpdateHandler = std::function<void(const std::string& textSoFar)>;
    // Exactly one of a result and a failure, or neither when the generation gave nothing.
    using CompletionHandler = std::function<void(std::optional<GemmaBridgeResult>, std::exception_ptr)>;

    virtual ~RuntimeBridge() = default;
    // Starts the generation in the background and returns; throws only when one already runs,
    // and then neither handler is ever called. Handlers run on the generation's thread.
    virtual void sendMessageStream(const std::string& text, const std::optional<std::string>& extraContext,
                                   UpdateHandler onUpdate, CompletionHandler onComplete) = 0;
    // Blocks until the generation has ended.
    virtual GemmaBridgeResult sendMessage(const std::string& text, const std::vector<std::string>& imagePaths,
                                          const std::optional<std::string>& extraContext) = 0;
    // Any thread; returns at once.
    virtual void cancelActiveGeneration() = 0;
    virtual void dropConversationAndEngine() = 0;
    // After a request that ended well: what the next request of the same connection can use again is
    // kept (the loaded model, the computed prompt); the rest is dropped.
    virtual void handOverConversationAndEngine() { dropConversationAndEngine(); }
    // Ahead of the connection's first request, at low priority: loads the model and runs the system
    // prompt into a cache, and leaves both where the next request of the same connection and settings
    // takes them. Blocks until done; cancelActiveGeneration ends the prompt's run early, keeping what
    // ran. False when nothing was kept (no place to keep it, memory short).
    virtual bool preload() { return false; }
};

class RetainedRuntime;

struct RuntimeBridgeParameters {
    std::string modelPath;
    std::string cacheDirectory;
    std::string systemPrompt;
    std::optional<std::string> historyJSON;
    GemmaRuntimeConfiguration configuration;
    int modelDescriptor = -1;   // the model file the service holds; the runtime reads it, not the path
    // Where an engine waits between requests, and the connection it waits for; none: nothing is kept.
    std::shared_ptr<RetainedRuntime> retainedRuntime = nullptr;
    std::uint64_t owner = 0;
    int projectorDescriptor = -1;   // the model's vision projector the service holds, for vision requests
};

using RuntimeBridgeFactory = std::function<std::shared_ptr<RuntimeBridge>(RuntimeBridgeParameters)>;

}  // namespace velmora::inference_service
