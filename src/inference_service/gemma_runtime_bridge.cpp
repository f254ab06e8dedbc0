#include "inference_service/gemma_runtime_bridge.h"

#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "inference/channel/text_trimming.h"
#include "inference_service/service_errors.h"

namespace velmora::inference_service {
namespace {
using Json = nlohmann::json;
using Step = RuntimeSetupError::Step;

constexpr int kVisualTokenBudget = 280;
// A preload runs in the user's idle time, so it trades a little speed for yielding to a turn sooner.
constexpr std::size_t kPreloadChunk = 64;

// Runs one set-up step, tagging a runtime failure with the step it happened in.
template <class Work>
auto atStep(Step step, Work work) {
    try {
        return work();
    } catch (const lm::LmError& e) {
        throw RuntimeSetupError(step, std::current_exception(), e.what());
    }
}

// N of a "/dev/fd/N" name.
std::optional<int> handedOverDescriptor(std::string_view path) {
    constexpr std::string_view prefix = "/dev/fd/";
    if (!path.starts_with(prefix) || path.size() == prefix.size()) return std::nullopt;
    int descriptor = -1;
    const auto [end, error] = std::from_chars(path.data() + prefix.size(), path.data() + path.size(), descriptor);
    if (error != std::errc{} || end != path.data() + path.size() || descriptor < 0) return std::nullopt;
    return descriptor;
}

std::optional<std::string> textContent(const Json& item) {
    auto content = item.find("content");
    if (content == item.end()) return std::nullopt;
    if (content->is_string()) return content->get<std::string>();
    if (!content->is_array()) return std::nullopt;
    std::string joined;
    bool first = true;
    for (const Json& part : *content) {
        if (!part.is_object()) return std::nullopt;
    }
    for (const Json& part : *content) {
        auto type = part.find("type");
        auto text = part.find("text");
        if (type == part.end() || !type->is_string() || *type != "text" || text == part.end() || !text->is_string()) continue;
        if (!first) joined += "\n";
        joined += text->get<std::string>();
        first = false;
    }
    return joined;
}

bool isCancellation(const lm::LmError& e) { return e.kind() == lm::ErrorKind::cancelled; }

// A load ahead of the first request yields the processor and the disk to everything else. Threads the
// caller starts afterwards (the engine's workers) take the same; a thread cannot raise it again.
void lowerThisThreadsPriority() {
    constexpr int kBackgroundNice = 10;
    const pid_t self = ::gettid();
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), kBackgroundNice);
    ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, self, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, 7));
}

}  // namespace

GemmaRuntimeBridge::GemmaRuntimeBridge(RuntimeBridgeParameters parameters) : parameters_(std::move(parameters)) {
    if (!parameters_.retainedRuntime) return;
    if (auto identity = modelFileIdentity(parameters_.modelDescriptor)) retainedKey_ = retainedRuntimeKey(*identity, engineSettings());
}

std::shared_ptr<GemmaRuntimeBridge> GemmaRuntimeBridge::create(RuntimeBridgeParameters parameters) {
    return std::make_shared<GemmaRuntimeBridge>(std::move(parameters));
}

RuntimeBridgeFactory GemmaRuntimeBridge::factory() {
    return [](RuntimeBridgeParameters parameters) -> std::shared_ptr<RuntimeBridge> { return create(std::move(parameters)); };
}

std::vector<lm::Message> GemmaRuntimeBridge::initialMessages(const std::optional<std::string>& historyJSON) {
    if (!historyJSON) return {};
    const Json history = Json::parse(*historyJSON, nullptr, false);
    if (history.is_discarded() || !history.is_array()) return {};
    for (const Json& item : history) {
        if (!item.is_object()) return {};   // one item of another kind discards the whole history
    }
    std::vector<lm::Message> messages;
    for (const Json& item : history) {
        auto role = item.find("role");
        if (role == item.end() || !role->is_string()) continue;
        const auto text = textContent(item);
        if (!text || text->empty()) continue;
        const std::string name = role->get<std::string>();
        if (name == "user") {
            messages.push_back(lm::Message::fromText(lm::Role::user, *text));
        } else if (name == "assistant" || name == "model") {
            messages.push_back(lm::Message::fromText(lm::Role::model, *text));
        }
    }
    return messages;
}

std::optional<lm::ExtraContext> GemmaRuntimeBridge::extraContextDictionary(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = inference::trimmedWhitespaceAndNewlines(*text);
    if (trimmed.empty()) return std::nullopt;
    return lm::ExtraContext{{"turn_context", std::string(trimmed)}};
}

lm::Message GemmaRuntimeBridge::makeMessage(const std::string& text, const std::vector<std::string>& imagePaths) {
    std::vector<lm::Content> contents;
    for (const auto& path : imagePaths) {
        // The service names a handed-over image by its descriptor. The runtime reads it through the
        // descriptor: reopening the name would be a new open, which the sandbox refuses. A descriptor
        // that is not open fails the request with the runtime's error rather than dropping the image.
        if (const auto descriptor = handedOverDescriptor(path)) {
            contents.push_back({lm::Content::Kind::imageFile, path, *descriptor});
            continue;
        }
        std::error_code error;
        if (std::filesystem::exists(path, error)) contents.push_back({lm::Content::Kind::imageFile, path});
    }
    contents.push_back({lm::Content::Kind::text, text});
    return lm::Message::fromContents(lm::Role::user, std::move(contents));
}

std::optional<std::string> GemmaRuntimeBridge::resolvedCacheDirectory() const {
    if (parameters_.cacheDirectory.empty() || parameters_.cacheDirectory == ":nocache") return std::nullopt;
    return parameters_.cacheDirectory;
}

lm::EngineSettings GemmaRuntimeBridge::engineSettings() const {
    const auto& configuration = parameters_.configuration;
    const lm::Backend backend =
        runtimeBackendFor(configuration.backendPreference) == RuntimeBackendChoice::gpu ? lm::Backend::gpu : lm::Backend::cpu;
    lm::EngineSettings settings;
    settings.modelPath = parameters_.modelPath;
    settings.modelDescriptor = parameters_.modelDescriptor;
    settings.backend = backend;
    if (configuration.useVisionBackend) {
        settings.visionBackend = backend;
        settings.projectorDescriptor = parameters_.projectorDescriptor;
        settings.projectorPath = "the vision projector of " + parameters_.modelPath;
    }
    settings.maxNumTokens = configuration.contextWindowTokens;
    settings.cacheDirectory = resolvedCacheDirectory();
    settings.threads = 0;
    return settings;
}

lm::ConversationSettings GemmaRuntimeBridge::conversationSettings() const {
    const auto& configuration = parameters_.configuration;
    lm::ConversationSettings settings;
    settings.systemMessage = lm::Message::fromText(lm::Role::system, parameters_.systemPrompt);
    settings.history = initialMessages(parameters_.historyJSON);
    settings.sampler.topK = static_cast<int>(configuration.topK);
    settings.sampler.topP = configuration.topP;
    settings.sampler.temperature = configuration.temperature;
    settings.sampler.seed = 0;
    if (configuration.useVisionBackend) settings.visualTokenBudget = kVisualTokenBudget;
    return settings;
}

GemmaBridgeResult GemmaRuntimeBridge::result(std::string text) const {
    return {std::move(text), backendLabelFor(parameters_.configuration.backendPreference), std::nullopt};
}

std::shared_ptr<lm::Conversation> GemmaRuntimeBridge::preparedConversation(const std::stop_token& stop) {
    if (stop.stop_requested()) throw GenerationCancelled();
    {
        std::lock_guard lock(mutex_);
        if (conversation_) return conversation_;
    }
    std::shared_ptr<lm::Engine> engine;
    std::unique_ptr<lm::InferenceSession> cache;
    if (retainedKey_) {
        if (auto held = parameters_.retainedRuntime->take(*retainedKey_, parameters_.owner)) {
            engine = std::move(held->engine);
            cache = std::move(held->cache);
            if (held->loadedInBackground) engine->restartThreads();
        }
    }
    if (!engine) {
        engine = atStep(Step::engineSettings, [&] { return lm::Engine::create(engineSettings()); });
        atStep(Step::engine, [&] { engine->initialize(); });
    }
    if (stop.stop_requested()) throw GenerationCancelled();
    const auto settings = conversationSettings();
    std::shared_ptr<lm::Conversation> conversation =
        atStep(Step::conversation, [&] { return lm::Conversation::create(engine, settings, std::move(cache)); });
    if (stop.stop_requested()) throw GenerationCancelled();
    std::lock_guard lock(mutex_);
    engine_ = std::move(engine);
    conversation_ = conversation;
    return conversation;
}

void GemmaRuntimeBridge::sendMessageStream(const std::string& text, const std::optional<std::string>& extraContext,
                                           UpdateHandler onUpdate, CompletionHandler onComplete) {
    auto task = std::make_shared<Task>();
    {
        std::lock_guard lock(mutex_);
        if (activeTask_) throw bridgeError(kGenerationAlreadyRunning);
        activeTask_ = task;
    }
    std::thread([self = shared_from_this(), task, text, extraContext, onUpdate = std::move(onUpdate),
                 onComplete = std::move(onComplete)] {
        const std::stop_token stop = task->stop.get_token();
        std::optional<GemmaBridgeResult> outcome;
        std::exception_ptr failure;
        std::string accumulated;
        bool chunkAfterCancel = false;
        try {
            auto conversation = self->preparedConversation(stop);
            if (stop.stop_requested()) throw GenerationCancelled();
            const auto extra = extraContextDictionary(extraContext).value_or(lm::ExtraContext{});
            try {
                conversation->sendStreaming(makeMessage(text, {}), extra, self->parameters_.configuration.maxOutputTokens,
                                            [&](std::string_view chunk) {
                                                if (stop.stop_requested()) {
                                                    chunkAfterCancel = true;
                                                    conversation->cancel();
                                                    return;
                                                }
                                                accumulated.append(chunk);
                                                if (onUpdate) onUpdate(accumulated);
                                            });
                if (chunkAfterCancel) throw GenerationCancelled();
                outcome = self->result(accumulated);
            } catch (const lm::LmError& e) {
                if (!isCancellation(e) || !stop.stop_requested()) throw;
                // Stopped while waiting for the next chunk: the text so far is the result.
                if (chunkAfterCancel) throw GenerationCancelled();
                outcome = self->result(accumulated);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        onComplete(std::move(outcome), failure);
        std::lock_guard lock(self->mutex_);
        if (self->activeTask_ == task) self->activeTask_.reset();
    }).detach();
}

GemmaBridgeResult GemmaRuntimeBridge::sendMessage(const std::string& text, const std::vector<std::string>& imagePaths,
                                                  const std::optional<std::string>& extraContext) {
    // Runs on the caller's thread, which waits for it anyway; registered so it can be cancelled.
    auto task = std::make_shared<Task>();
    {
        std::lock_guard lock(mutex_);
        activeTask_ = task;
    }
    const auto finished = [&] {
        std::lock_guard lock(mutex_);
        if (activeTask_ == task) activeTask_.reset();
    };
    try {
        auto conversation = preparedConversation(task->stop.get_token());
        const auto extra = extraContextDictionary(extraContext).value_or(lm::ExtraContext{});
        const lm::Message reply = conversation->send(makeMessage(text, imagePaths), extra, parameters_.configuration.maxOutputTokens);
        finished();
        return result(reply.text());
    } catch (const lm::LmError& e) {
        finished();
        if (isCancellation(e) && task->stop.stop_requested()) throw GenerationCancelled();
        throw;
    } catch (...) {
        finished();
        throw;
    }
}

bool GemmaRuntimeBridge::preload() {
    if (!retainedKey_) return false;
    auto task = std::make_shared<Task>();
    {
        std::lock_guard lock(mutex_);
        if (activeTask_) throw bridgeError(kGenerationAlreadyRunning);
        activeTask_ = task;
    }
    bool kept = false;
    std::exception_ptr failure;
    // A thread of its own, so that the lowered priority ends with it.
    std::thread([&] {
        lowerThisThreadsPriority();
        try {
            kept = preloadOnThisThread(task->stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    {
        std::lock_guard lock(mutex_);
        if (activeTask_ == task) activeTask_.reset();
    }
    if (failure) std::rethrow_exception(failure);
    return kept;
}

bool GemmaRuntimeBridge::preloadOnThisThread(const std::stop_token& stop) {
    RetainedRuntime& retained = *parameters_.retainedRuntime;
    if (retained.memoryShort()) return false;
    RetainedRuntime::Held held;
    if (auto taken = retained.take(*retainedKey_, parameters_.owner)) held = std::move(*taken);
    if (!held.engine) {
        held.engine = atStep(Step::engineSettings, [&] { return lm::Engine::create(engineSettings()); });
        atStep(Step::engine, [&] { held.engine->initialize(); });
        held.loadedInBackground = true;
    }
    if (!held.cache) {
        const auto capacity = static_cast<std::size_t>(held.engine->settings().maxNumTokens);
        held.cache = std::make_unique<lm::InferenceSession>(held.engine->transformer(), capacity);
    }
    std::atomic<bool> cancelled{false};
    const std::stop_callback onStop(stop, [&cancelled] { cancelled.store(true, std::memory_order_release); });
    try {
        if (!inference::trimmedWhitespaceAndNewlines(parameters_.systemPrompt).empty()) {
            // Short chunks: a turn sent meanwhile waits for one of them at most.
            lm::Conversation::prefill(*held.engine, conversationSettings(), *held.cache, cancelled, kPreloadChunk);
        }
    } catch (const lm::LmError&) {
        // Stopped, or the prompt could not run ahead: the loaded engine serves the request all the same.
    }
    retained.keep(*retainedKey_, parameters_.owner, std::move(held));
    return true;
}

void GemmaRuntimeBridge::cancelActiveGeneration() {
    std::shared_ptr<Task> task;
    std::shared_ptr<lm::Conversation> conversation;
    {
        std::lock_guard lock(mutex_);
        task = std::move(activeTask_);
        activeTask_.reset();
        conversation = conversation_;
    }
    if (task) task->stop.request_stop();
    // The runtime's cancel only raises a flag, so the caller does not wait for the generation.
    if (conversation) conversation->cancel();
}

void GemmaRuntimeBridge::dropConversationAndEngine() {
    std::lock_guard lock(mutex_);
    conversation_.reset();
    engine_.reset();
}

void GemmaRuntimeBridge::handOverConversationAndEngine() {
    std::shared_ptr<lm::Engine> engine;
    std::shared_ptr<lm::Conversation> conversation;
    {
        std::lock_guard lock(mutex_);
        engine = std::move(engine_);
        conversation = std::move(conversation_);
    }
    if (!retainedKey_ || !engine || !conversation) return;
    // None while a send still runs: that generation keeps what it uses and frees it when it ends.
    auto cache = conversation->releaseCache();
    if (!cache) return;
    parameters_.retainedRuntime->keep(*retainedKey_, parameters_.owner, {std::move(engine), std::move(cache)});
}

}  // namespace velmora::inference_service
