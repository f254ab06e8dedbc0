#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "lm/inference_session.h"
#include "lm/runtime.h"
#include "support/chat_model.h"
#include "test_support/temp_folder.h"

namespace velmora::lm {
namespace {

struct ExpectedError {
    ErrorFamily family;
    ErrorKind kind;
};

template <typename F>
std::optional<ExpectedError> errorOf(F&& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const LmError& error) {
        if (message) *message = error.what();
        return ExpectedError{error.family(), error.kind()};
    }
    return std::nullopt;
}

#define EXPECT_LM_ERROR(expression, fam, knd)                                  \
    do {                                                                       \
        const auto caught = errorOf([&] { expression; });                      \
        ASSERT_TRUE(caught.has_value()) << #expression " did not fail";        \
        EXPECT_EQ(caught->family, ErrorFamily::fam) << #expression;            \
        EXPECT_EQ(caught->kind, ErrorKind::knd) << #expression;                \
    } while (false)

EngineSettings engineSettings(std::string path, const std::function<void(EngineSettings&)>& adjust = {}) {
    EngineSettings settings;
    settings.modelPath = std::move(path);
    if (adjust) adjust(settings);
    return settings;
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        modelPath_ = (folder_ / "chat.gguf").string();
        test::writeChatModel(modelPath_, test::chatModelSpec("gemma"));
    }

    std::shared_ptr<Engine> engine(std::int64_t maxTokens = 128) {
        auto e = Engine::create(engineSettings(modelPath_, [&](auto& s) { s.maxNumTokens = maxTokens; }));
        e->initialize();
        return e;
    }

    static ConversationSettings settings(float temperature, std::uint64_t seed = 0) {
        ConversationSettings s;
        s.systemMessage = Message::fromText(Role::system, "Be brief.");
        s.sampler = {.topK = 40, .topP = 0.95f, .temperature = temperature, .seed = seed};
        return s;
    }

    velmora::test::TempFolder folder_;
    std::string modelPath_;
};

TEST_F(RuntimeTest, SettingsAndLoadingErrors) {
    EXPECT_LM_ERROR(Engine::create(engineSettings("")), configuration, invalidArgument);
    EXPECT_LM_ERROR(Engine::create(engineSettings(modelPath_, [](auto& s) { s.maxNumTokens = 0; })), configuration, invalidArgument);
    EXPECT_LM_ERROR(Engine::create(engineSettings(modelPath_, [](auto& s) { s.threads = -1; })), configuration, invalidArgument);

    const auto bundle = folder_ / "model.litertlm";
    std::ofstream(bundle) << "PK\x03\x04 not a gguf file at all";
    const auto other = folder_ / "other.gguf";
    auto otherSpec = test::chatModelSpec("gemma");
    otherSpec.architecture = "falcon";
    test::writeChatModel(other, otherSpec);
    const auto noVocabulary = folder_ / "novocab.gguf";
    test::buildTinyModel({}).writer.write(noVocabulary);

    struct Case {
        EngineSettings settings;
        ErrorKind kind;
        const char* messagePart;
    };
    const std::vector<Case> cases = {
        {engineSettings((folder_ / "absent.gguf").string()), ErrorKind::notFound, "absent.gguf"},
        {engineSettings(bundle.string()), ErrorKind::unsupported, "GGUF"},
        {engineSettings(other.string()), ErrorKind::unsupported, "\"falcon\""},
        {engineSettings(noVocabulary.string()), ErrorKind::malformed, "vocabulary"},
        {engineSettings(modelPath_, [](auto& s) { s.backend = Backend::gpu; }), ErrorKind::unsupported, "GPU"},
        {engineSettings(modelPath_, [](auto& s) { s.visionBackend = Backend::cpu; }), ErrorKind::unsupported, "vision"},
    };
    for (const auto& c : cases) {
        auto e = Engine::create(c.settings);
        std::string message;
        const auto caught = errorOf([&] { e->initialize(); }, &message);
        ASSERT_TRUE(caught) << c.messagePart;
        EXPECT_EQ(caught->family, ErrorFamily::engine) << message;
        EXPECT_EQ(caught->kind, c.kind) << message;
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    }
    auto uninitialised = Engine::create(engineSettings(modelPath_));
    EXPECT_THROW(Conversation::create(uninitialised, {}), LmError);
}

TEST_F(RuntimeTest, SameSeedSameTextAndGreedyByDefaultSettings) {
    const auto e = engine();
    EXPECT_EQ(e->architecture(), "gemma");
    auto reply = [&](float temperature, std::uint64_t seed) {
        return Conversation::create(e, settings(temperature, seed))
            ->send(Message::fromText(Role::user, "hello world"), {}, 16)
            .text();
    };
    EXPECT_EQ(reply(0.0f, 1), reply(0.0f, 2));   // greedy ignores the seed
    EXPECT_EQ(reply(1.0f, 9), reply(1.0f, 9));
    std::set<std::string> texts;
    for (std::uint64_t seed = 0; seed < 6; ++seed) texts.insert(reply(1.5f, seed));
    EXPECT_GT(texts.size(), 1u);
}

TEST_F(RuntimeTest, KeepsTurnsAndReusesTheCacheOnTheNextSend) {
    const auto e = engine();
    auto conversation = Conversation::create(e, settings(0.0f));
    const auto first = conversation->send(Message::fromText(Role::user, "hello"), {}, 8);
    const auto firstStats = conversation->lastSendStatistics();
    EXPECT_EQ(firstStats.reusedTokens, 0);
    EXPECT_GT(firstStats.outputTokens, 0);
    EXPECT_LE(firstStats.outputTokens, 8);

    const auto second = conversation->send(Message::fromText(Role::user, "the world"), {}, 8);
    const auto secondStats = conversation->lastSendStatistics();
    // Everything up to the reply of the first turn is reused.
    EXPECT_GE(secondStats.reusedTokens, firstStats.promptTokens);
    EXPECT_GT(secondStats.promptTokens, firstStats.promptTokens);

    // A fresh conversation given the first exchange as history replies the same (greedy).
    auto withHistory = settings(0.0f);
    withHistory.history = {Message::fromText(Role::user, "hello"), first};
    const auto replay = Conversation::create(e, withHistory)->send(Message::fromText(Role::user, "the world"), {}, 8);
    EXPECT_EQ(replay.text(), second.text());
}

TEST_F(RuntimeTest, TurnContextGoesIntoTheUserTurn) {
    const auto e = engine();
    auto conversation = Conversation::create(e, settings(0.0f));
    conversation->send(Message::fromText(Role::user, "hello"), {{"turn_context", "the world"}, {"other", "ignored"}}, 4);
    const auto expected = encodeChat(e->tokenizer(), e->chatFormat(),
                                     {{ChatRole::system, "Be brief.", ""}, {ChatRole::user, "hello", "the world"}}, true);
    EXPECT_EQ(conversation->lastSendStatistics().promptTokens, static_cast<std::int64_t>(expected.size()));
}

TEST_F(RuntimeTest, StreamingChunksConcatenateToTheOneShotText) {
    const auto e = engine();
    for (std::uint64_t seed : {3ull, 4ull}) {
        const auto oneShot = Conversation::create(e, settings(1.0f, seed))->send(Message::fromText(Role::user, "hello"), {}, 24);
        std::vector<std::string> chunks;
        const auto streamed = Conversation::create(e, settings(1.0f, seed))
                                  ->sendStreaming(Message::fromText(Role::user, "hello"), {}, 24,
                                                  [&](std::string_view chunk) { chunks.emplace_back(chunk); });
        std::string joined;
        for (const auto& chunk : chunks) {
            EXPECT_FALSE(chunk.empty());
            joined += chunk;
        }
        EXPECT_EQ(joined, oneShot.text());
        EXPECT_EQ(streamed.text(), oneShot.text());
    }
}

TEST_F(RuntimeTest, CancelFromAnotherThreadStopsBeforeTheNextToken) {
    const auto e = engine();
    std::vector<std::string> reference;
    Conversation::create(e, settings(1.0f, 5))->sendStreaming(Message::fromText(Role::user, "hello"), {}, 24,
                                                             [&](std::string_view c) { reference.emplace_back(c); });
    ASSERT_GE(reference.size(), 2u) << "the test needs a reply of several chunks";

    auto conversation = Conversation::create(e, settings(1.0f, 5));
    std::promise<void> firstChunk, cancelled;
    auto cancelledFuture = cancelled.get_future();
    int chunks = 0;
    auto sending = std::async(std::launch::async, [&] {
        return errorOf([&] {
            conversation->sendStreaming(Message::fromText(Role::user, "hello"), {}, 24, [&](std::string_view) {
                if (++chunks == 1) {
                    firstChunk.set_value();
                    cancelledFuture.wait();   // hold the generation until the other thread has cancelled
                }
            });
        });
    });
    firstChunk.get_future().wait();
    conversation->cancel();
    cancelled.set_value();
    const auto caught = sending.get();
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->family, ErrorFamily::conversation);
    EXPECT_EQ(caught->kind, ErrorKind::cancelled);
    EXPECT_EQ(chunks, 1);

    // The conversation stays usable; the cancelled turn is not kept.
    const auto after = conversation->send(Message::fromText(Role::user, "hello"), {}, 4);
    EXPECT_EQ(conversation->lastSendStatistics().promptTokens,
              static_cast<std::int64_t>(encodeChat(e->tokenizer(), e->chatFormat(),
                                                   {{ChatRole::system, "Be brief.", ""}, {ChatRole::user, "hello", ""}}, true)
                                            .size()));
    (void)after;
}

TEST_F(RuntimeTest, RejectedSendsLeaveTheConversationUsable) {
    const auto e = engine(40);
    auto conversation = Conversation::create(e, settings(0.0f));
    const std::string longText(200, 'x');
    EXPECT_LM_ERROR(conversation->send(Message::fromText(Role::user, longText), {}, 4), conversation,
                    contextWindowExceeded);
    EXPECT_LM_ERROR(conversation->send(Message::fromContents(Role::user, {{Content::Kind::imageFile, "/x.png"},
                                                                          {Content::Kind::text, "what is this"}}),
                                       {}, 4),
                    message, unsupported);
    EXPECT_LM_ERROR(conversation->send(Message::fromText(Role::user, "hi"), {}, 0), conversation, invalidArgument);
    EXPECT_NO_THROW(conversation->send(Message::fromText(Role::user, "hi"), {}, 4));

    // A reply stops when the context window is full instead of failing.
    auto tight = Conversation::create(e, settings(1.0f, 1));
    EXPECT_NO_THROW(tight->send(Message::fromText(Role::user, "hello"), {}, 1000));
    // The last sampled token needs no cache entry, so a reply can fill the window plus one.
    EXPECT_LE(tight->lastSendStatistics().promptTokens + tight->lastSendStatistics().outputTokens, 41);

    auto withImage = settings(0.0f);
    withImage.history = {Message::fromContents(Role::user, {{Content::Kind::imageFile, "/x.png"}})};
    EXPECT_LM_ERROR(Conversation::create(e, withImage), message, unsupported);
    auto badSampler = settings(0.0f);
    badSampler.sampler.topP = 1.5f;
    EXPECT_LM_ERROR(Conversation::create(e, badSampler), configuration, invalidArgument);
}

TEST_F(RuntimeTest, AHandedOverCacheServesTheNextConversationAlikeAndOnlyWhereThePromptsAgree) {
    const auto e = engine(256);
    auto first = Conversation::create(e, settings(0.0f));
    const auto firstReply = first->send(Message::fromText(Role::user, "hello"), {}, 8);
    auto cache = first->releaseCache();
    ASSERT_TRUE(cache);
    EXPECT_FALSE(first->releaseCache());
    // The conversation that gave its cache away is over.
    EXPECT_LM_ERROR(first->send(Message::fromText(Role::user, "again"), {}, 4), conversation, cancelled);

    auto withHistory = settings(0.0f);
    withHistory.history = {Message::fromText(Role::user, "hello"), firstReply};
    const Message next = Message::fromText(Role::user, "the world");
    auto fresh = Conversation::create(e, withHistory);
    const auto freshReply = fresh->send(next, {}, 8);
    auto reused = Conversation::create(e, withHistory, std::move(cache));
    const auto reusedReply = reused->send(next, {}, 8);
    EXPECT_EQ(reusedReply.text(), freshReply.text());
    EXPECT_EQ(fresh->lastSendStatistics().reusedTokens, 0);
    // Everything up to the first prompt is the same token for token.
    EXPECT_GE(reused->lastSendStatistics().reusedTokens, first->lastSendStatistics().promptTokens - 1);

    // Another system prompt parts from the cached tokens inside the first turn: the rest runs again.
    auto otherSystem = withHistory;
    otherSystem.systemMessage = Message::fromText(Role::system, "Answer in full.");
    const auto otherPrompt = encodeChat(e->tokenizer(), e->chatFormat(),
                                        {{ChatRole::system, "Answer in full.", ""}, {ChatRole::user, "hello", ""}}, false);
    const auto cachedPrompt = encodeChat(e->tokenizer(), e->chatFormat(),
                                         {{ChatRole::system, "Be brief.", ""}, {ChatRole::user, "hello", ""}}, false);
    const auto shared = static_cast<std::int64_t>(
        std::mismatch(otherPrompt.begin(), otherPrompt.end(), cachedPrompt.begin(), cachedPrompt.end()).first -
        otherPrompt.begin());
    auto changed = Conversation::create(e, otherSystem, reused->releaseCache());
    const auto changedReply = changed->send(next, {}, 8);
    EXPECT_EQ(changed->lastSendStatistics().reusedTokens, shared);
    EXPECT_EQ(changedReply.text(), Conversation::create(e, otherSystem)->send(next, {}, 8).text());

    // A cache of another engine is not used.
    auto foreign = Conversation::create(engine(256), withHistory, changed->releaseCache());
    EXPECT_EQ(foreign->send(next, {}, 8).text(), freshReply.text());
    EXPECT_EQ(foreign->lastSendStatistics().reusedTokens, 0);
}

TEST_F(RuntimeTest, AnOpeningRunAheadServesTheFirstSendAlikeAndTheEngineRunsOnFreshThreads) {
    const auto e = engine(256);
    const Message message = Message::fromText(Role::user, "hello");
    const auto freshReply = Conversation::create(e, settings(0.0f))->send(message, {}, 8);

    auto cache = std::make_unique<InferenceSession>(e->transformer(), 256);
    const std::atomic<bool> never{false};
    const std::size_t opening = Conversation::prefill(*e, settings(0.0f), *cache, never);
    EXPECT_GT(opening, 0u);
    EXPECT_EQ(cache->cachedLength(), opening);
    // Run again it keeps what the cache holds.
    EXPECT_EQ(Conversation::prefill(*e, settings(0.0f), *cache, never), opening);
    EXPECT_EQ(cache->cachedLength(), opening);

    // Threads started anew (as for an engine loaded at low priority) compute the same.
    e->restartThreads();
    auto ahead = Conversation::create(e, settings(0.0f), std::move(cache));
    EXPECT_EQ(ahead->send(message, {}, 8).text(), freshReply.text());
    // The opening is used again up to where the send's prompt parts from it (the opening's closing marker).
    const auto openingTokens = encodeChat(e->tokenizer(), e->chatFormat(), {{ChatRole::system, "Be brief.", ""}}, false);
    const auto prompt = encodeChat(e->tokenizer(), e->chatFormat(),
                                   {{ChatRole::system, "Be brief.", ""}, {ChatRole::user, "hello", ""}}, true);
    const auto shared = std::mismatch(openingTokens.begin(), openingTokens.end(), prompt.begin(), prompt.end()).first -
                        openingTokens.begin();
    EXPECT_EQ(openingTokens.size(), opening);
    EXPECT_GT(shared, 0);
    EXPECT_EQ(ahead->lastSendStatistics().reusedTokens, shared);

    // Run in chunks of two tokens (as an idle preload runs, to yield sooner) it serves the send alike.
    auto chunked = std::make_unique<InferenceSession>(e->transformer(), 256);
    EXPECT_EQ(Conversation::prefill(*e, settings(0.0f), *chunked, never, 2), opening);
    EXPECT_EQ(Conversation::create(e, settings(0.0f), std::move(chunked))->send(message, {}, 8).text(), freshReply.text());

    // Cancelled before it starts, it runs nothing; an opening that does not fit leaves the cache alone.
    InferenceSession empty(e->transformer(), 256);
    const std::atomic<bool> cancelled{true};
    EXPECT_LM_ERROR(Conversation::prefill(*e, settings(0.0f), empty, cancelled), conversation, cancelled);
    EXPECT_EQ(empty.cachedLength(), 0u);
    auto huge = settings(0.0f);
    huge.systemMessage = Message::fromText(Role::system, std::string(2000, 'a'));
    EXPECT_EQ(Conversation::prefill(*e, huge, empty, never), 0u);
    EXPECT_EQ(empty.cachedLength(), 0u);
}

TEST_F(RuntimeTest, ACacheCancelledInThePromptServesTheNextPromptAlike) {
    const auto e = engine(512);
    const std::string text(160, 'a');   // a prompt of many one-token steps
    const auto prompt = encodeChat(e->tokenizer(), e->chatFormat(),
                                   {{ChatRole::system, "Be brief.", ""}, {ChatRole::user, text, ""}}, true);
    ASSERT_GT(prompt.size(), 100u);
    const auto greedy = [&](InferenceSession& session) {
        Sampler sampler({0, 1.0f, 0.0f, 0});
        const std::atomic<bool> never{false};
        return session.generate(prompt, e->tokenizer(), sampler, 8, never, {}).outputIds;
    };
    InferenceSession reference(e->transformer(), 512, 1);
    const auto expected = greedy(reference);

    // Cancelled from another thread; retried with a later cancel until it lands inside the prompt.
    bool landedInsidePrompt = false;
    for (int attempt = 0; attempt < 40 && !landedInsidePrompt; ++attempt) {
        InferenceSession session(e->transformer(), 512, 1);
        std::atomic<bool> cancelled{false};
        std::atomic<bool> started{false};
        std::thread canceller([&] {
            while (!started.load()) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(50 * attempt));
            cancelled.store(true);
        });
        Sampler sampler({0, 1.0f, 0.0f, 0});
        started.store(true);
        const auto caught = errorOf([&] { session.generate(prompt, e->tokenizer(), sampler, 8, cancelled, {}); });
        canceller.join();
        const std::size_t cached = session.cachedLength();
        landedInsidePrompt = caught && cached > 0 && cached < prompt.size();
        EXPECT_EQ(greedy(session), expected) << "cancelled with " << cached << " tokens cached";
    }
    EXPECT_TRUE(landedInsidePrompt);
}

TEST(MessageTest, TextJoinsTextPartsWithOneSpace) {
    EXPECT_EQ(Message::fromContents(Role::user, {{Content::Kind::text, "a"}, {Content::Kind::imageFile, "/p"},
                                                 {Content::Kind::text, "b c"}})
                  .text(),
              "a b c");
    EXPECT_EQ(Message::fromContents(Role::user, {}).text(), "");
}

}  // namespace
}  // namespace velmora::lm
