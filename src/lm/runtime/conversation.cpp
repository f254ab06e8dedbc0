#include <cmath>
#include <new>

#include "lm/vision_encoder.h"
#include "lm/vision_image.h"

#include "lm/inference_session.h"
#include "lm/runtime.h"
#include "lm/transformer.h"
#include "lm/working_set.h"

namespace velmora::lm {

namespace {

ChatRole chatRoleOf(Role role) {
    switch (role) {
        case Role::system: return ChatRole::system;
        case Role::user: return ChatRole::user;
        case Role::model: return ChatRole::model;
    }
    return ChatRole::user;
}

void requireTextOnly(const Message& message) {
    for (const auto& content : message.contents) {
        if (content.kind == Content::Kind::imageFile) {
            throw LmError(ErrorFamily::message, ErrorKind::unsupported, "Images are not supported by this model.");
        }
    }
}

LmError outOfMemory() {
    return LmError(ErrorFamily::engine, ErrorKind::resourceExhausted, "There is not enough memory to run this conversation.");
}

SamplingParameters samplingParameters(const SamplerSettings& s) {
    const auto invalid = [](const std::string& message) {
        throw LmError(ErrorFamily::configuration, ErrorKind::invalidArgument, message);
    };
    if (s.topK < 0) invalid("Top-k cannot be negative.");
    if (!(s.topP >= 0.0f && s.topP <= 1.0f)) invalid("Top-p must lie between 0 and 1.");
    if (!(s.temperature >= 0.0f) || !std::isfinite(s.temperature)) invalid("The temperature cannot be negative.");
    return {s.topK, s.topP, s.temperature, s.seed};
}

// The system message and the history, which take text only.
std::vector<ChatTurn> openingTurns(const ConversationSettings& settings) {
    std::vector<ChatTurn> turns;
    if (settings.systemMessage) {
        requireTextOnly(*settings.systemMessage);
        turns.push_back({ChatRole::system, settings.systemMessage->text(), ""});
    }
    for (const auto& message : settings.history) {
        requireTextOnly(message);
        turns.push_back({chatRoleOf(message.role), message.text(), ""});
    }
    return turns;
}

std::uint64_t nextImageIdentity() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

struct Conversation::Image {
    vision::ImageEmbeddings embeddings;
    std::uint64_t identity;
};

std::unique_ptr<Conversation> Conversation::create(std::shared_ptr<Engine> engine, ConversationSettings settings) {
    return create(std::move(engine), std::move(settings), nullptr);
}

std::unique_ptr<Conversation> Conversation::create(std::shared_ptr<Engine> engine, ConversationSettings settings,
                                                   std::unique_ptr<InferenceSession> cache) {
    if (!engine) throw LmError(ErrorFamily::conversation, ErrorKind::invalidArgument, "A conversation needs an engine.");
    engine->transformer();   // throws when the engine is not initialised
    std::vector<ChatTurn> turns = openingTurns(settings);
    const int budget = settings.visualTokenBudget.value_or(vision::kMaximumImageTokens);
    // A budget a fixed-size tower cannot keep is refused before any image is read.
    const auto* encoder = engine->visionEncoder();
    vision::checkTokenBudget(encoder ? encoder->config() : vision::ProjectorConfig{}, budget, ErrorFamily::configuration);
    if (encoder != nullptr) {
        // A picture's scratch comes on top of the model's when the conversation reads one.
        WorkingSet need = engine->workingSet();
        need.vision += static_cast<double>(encoder->scratchBytes(budget));
        requireWorkingSetFits(need, static_cast<std::size_t>(engine->settings().maxNumTokens), physicalMemoryBytes(), budget);
    }
    try {
        auto conversation = std::unique_ptr<Conversation>(
            new Conversation(std::move(engine), std::move(turns), settings.sampler, std::move(cache)));
        conversation->visualTokenBudget_ = budget;
        return conversation;
    } catch (const std::bad_alloc&) {
        throw outOfMemory();
    }
}

Conversation::Conversation(std::shared_ptr<Engine> engine, std::vector<ChatTurn> turns, SamplerSettings sampler,
                           std::unique_ptr<InferenceSession> cache)
    : engine_(std::move(engine)), turns_(std::move(turns)), sampler_(samplingParameters(sampler)) {
    const auto capacity = static_cast<std::size_t>(engine_->settings().maxNumTokens);
    if (cache && &cache->transformer() == &engine_->transformer() && cache->capacity() == capacity) {
        session_ = std::move(cache);
    } else {
        cache.reset();   // freed before a new one is reserved
        session_ = std::make_unique<InferenceSession>(engine_->transformer(), capacity);
    }
}

Conversation::~Conversation() = default;

std::size_t Conversation::prefill(const Engine& engine, const ConversationSettings& settings, InferenceSession& cache,
                                  const std::atomic<bool>& cancelled, std::size_t chunk) {
    std::vector<ChatTurn> turns = openingTurns(settings);
    if (turns.empty()) return 0;
    // The turns' closing markers differ from what a send puts after them; the send keeps only the
    // tokens before that.
    const auto tokens = encodeChat(engine.tokenizer(), engine.chatFormat(), turns, false);
    try {
        return cache.prefill(tokens, cancelled, chunk);
    } catch (const std::bad_alloc&) {
        throw outOfMemory();
    }
}

Message Conversation::send(const Message& message, const ExtraContext& extra, std::int64_t maxOutputTokens) {
    return run(message, extra, maxOutputTokens, {});
}

Message Conversation::sendStreaming(const Message& message, const ExtraContext& extra, std::int64_t maxOutputTokens,
                                    const std::function<void(std::string_view)>& onChunk) {
    return run(message, extra, maxOutputTokens, onChunk);
}

void Conversation::cancel() { cancelled_.store(true, std::memory_order_release); }

SendStatistics Conversation::lastSendStatistics() const {
    std::lock_guard lock(statisticsMutex_);
    return statistics_;
}

std::unique_ptr<InferenceSession> Conversation::releaseCache() {
    std::unique_lock lock(sendMutex_, std::try_to_lock);
    if (!lock.owns_lock()) return nullptr;
    return std::move(session_);
}

Message Conversation::run(const Message& message, const ExtraContext& extra, std::int64_t maxOutputTokens,
                          const std::function<void(std::string_view)>& onChunk) {
    std::lock_guard lock(sendMutex_);
    if (!session_) throw LmError(ErrorFamily::conversation, ErrorKind::cancelled, "The conversation has ended.");
    // A cancel applies to the send that runs when it arrives.
    cancelled_.store(false, std::memory_order_release);
    if (maxOutputTokens < 1) {
        throw LmError(ErrorFamily::conversation, ErrorKind::invalidArgument, "The reply must be allowed at least one token.");
    }
    if (message.role != Role::user) {
        throw LmError(ErrorFamily::message, ErrorKind::invalidArgument, "Only a user message can be sent.");
    }
    std::vector<Image> images = encodeImages(message);
    const auto context = extra.find("turn_context");
    ChatTurn userTurn{ChatRole::user, message.text(), context == extra.end() ? "" : context->second, {}};
    for (const Image& image : images) userTurn.imageTokens.push_back(image.embeddings.tokens);

    std::vector<ChatTurn> turns = turns_;
    turns.push_back(userTurn);
    const Tokenizer& tokenizer = engine_->tokenizer();
    std::vector<std::size_t> imagePositions;
    const auto prompt = encodeChat(tokenizer, engine_->chatFormat(), turns, true, imagePositions);
    // Earlier turns' images first, then this message's, as the prompt holds them.
    std::vector<PromptEmbeddings> embedded;
    std::size_t index = 0;
    const auto* encoder = engine_->visionEncoder();
    const bool bothWays = encoder && vision::imageSeenBothWays(encoder->config());
    for (const auto* list : {&images_, &images}) {
        for (const Image& image : *list) {
            const auto& e = image.embeddings;
            embedded.push_back({imagePositions.at(index++), e.tokens, e.values, image.identity, bothWays});
        }
    }
    GenerationResult result;
    try {
        result = session_->generate(prompt, tokenizer, sampler_, maxOutputTokens, cancelled_, onChunk, embedded);
    } catch (const std::bad_alloc&) {
        throw outOfMemory();
    }

    for (Image& image : images) images_.push_back(std::move(image));
    turns_.push_back(std::move(userTurn));
    turns_.push_back({ChatRole::model, result.text, ""});
    std::lock_guard statisticsLock(statisticsMutex_);
    statistics_ = {result.promptTokens, result.reusedTokens, result.outputTokens};
    return Message::fromText(Role::model, result.text);
}

std::vector<Conversation::Image> Conversation::encodeImages(const Message& message) const {
    std::vector<Image> images;
    const vision::VisionEncoder* encoder = engine_->visionEncoder();
    for (const auto& content : message.contents) {
        if (content.kind != Content::Kind::imageFile) continue;
        if (encoder == nullptr) requireTextOnly(message);
        if (cancelled_.load(std::memory_order_acquire)) {
            throw LmError(ErrorFamily::conversation, ErrorKind::cancelled, "The generation was cancelled.");
        }
        try {
            const auto picture = content.descriptor >= 0 ? vision::decodeImageFile(content.descriptor)
                                                         : vision::decodeImageFile(content.value);
            images.push_back({encoder->encode(picture, visualTokenBudget_, &cancelled_), nextImageIdentity()});
        } catch (const std::bad_alloc&) {
            throw outOfMemory();
        }
    }
    return images;
}

}  // namespace velmora::lm
