// The engine and the computed prompt kept between the requests of one connection: what may use them
// again, what drops them, and that a reply never depends on whether they were kept.
#include "inference_service/retained_runtime.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "inference/channel/frame_socket.h"
#include "inference_service/gemma_runtime_bridge.h"
#include "inference_service/private_inference_service.h"
#include "support/chat_model.h"
#include "support/service_fixture.h"
#include "test_support/temp_folder.h"

namespace velmora::inference_service {
namespace {
using namespace velmora::inference;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RetainedRuntimeMemory, PressureFromStalledTasksOrLittleAvailableMemory) {
    const std::string calm = "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
    const std::string stalled = "some avg10=12.50 avg60=3.00 avg300=1.00 total=99\nfull avg10=4.00 avg60=0 avg300=0 total=0\n";
    const std::string onlyFull = "some avg10=2.00 avg60=0 avg300=0 total=1\nfull avg10=40.00 avg60=0 avg300=0 total=0\n";
    const std::string roomy = "MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:   12000000 kB\n";
    const std::string tight = "MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:     900000 kB\n";
    const struct {
        std::string pressure, meminfo;
        bool expected;
    } cases[] = {
        {calm, roomy, false}, {stalled, roomy, true}, {onlyFull, roomy, false}, {calm, tight, true},
        {"", "", false},      {"garbage", "MemTotal: x kB", false},   {"", tight, true},
    };
    for (const auto& c : cases) EXPECT_EQ(memoryUnderPressure(c.pressure, c.meminfo), c.expected) << c.pressure << c.meminfo;
}

RetainedRuntimeKey key(std::int64_t window = 512, std::uint64_t inode = 7) {
    return {{1, inode, 100, 5}, lm::Backend::cpu, std::nullopt, window, 0};
}

RetainedRuntime::Held held() {
    lm::EngineSettings settings;
    settings.modelPath = "/unused.gguf";
    return {lm::Engine::create(settings), nullptr};
}

TEST(RetainedRuntimeSlot, HandsOutOnlyToTheSameKeyAndOwnerAndDropsTheRest) {
    RetainedRuntime retained({1h, 1h, [] { return false; }});
    const struct {
        RetainedRuntimeKey asked;
        std::uint64_t owner;
        bool handedOut;
    } cases[] = {
        {key(), 1, true},
        {key(1024), 1, false},     // other settings
        {key(512, 8), 1, false},   // another file
        {key(), 2, false},         // another connection
    };
    for (const auto& c : cases) {
        retained.keep(key(), 1, held());
        const auto taken = retained.take(c.asked, c.owner);
        EXPECT_EQ(taken.has_value(), c.handedOut) << c.owner;
        EXPECT_FALSE(retained.holds());   // taken or dropped, never left for someone else
    }
    retained.keep(key(), 1, held());
    retained.dropOwner(2);
    EXPECT_TRUE(retained.holds());
    retained.dropOwner(1);
    EXPECT_FALSE(retained.holds());
}

TEST(RetainedRuntimeSlot, AnIdleTimeOrMemoryPressureDropsIt) {
    {
        RetainedRuntime idle({50ms, 10ms, [] { return false; }});
        idle.keep(key(), 1, held());
        for (int i = 0; i < 500 && idle.holds(); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(idle.holds());
    }
    std::atomic<bool> pressed{false};
    RetainedRuntime retained({1h, 10ms, [&] { return pressed.load(); }});
    retained.keep(key(), 1, held());
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(retained.holds());
    pressed = true;
    for (int i = 0; i < 500 && retained.holds(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(retained.holds());
}

// The service over a socket pair, with the real runtime on a tiny model.
class RetainedRuntimeService : public ::testing::Test {
protected:
    RetainedRuntimeService() {
        fs::create_directories(work);
        lm::test::writeChatModel(model, lm::test::chatModelSpec("gemma"));
    }

    std::unique_ptr<test::Client> connect(std::shared_ptr<RetainedRuntime> keeping) {
        auto [serviceEnd, clientEnd] = seqpacketPair();
        PrivateInferenceService::serve(std::move(serviceEnd),
                                       {GemmaRuntimeBridge::factory(), [folder = work] { return folder; }, std::move(keeping)});
        return std::make_unique<test::Client>(std::move(clientEnd));
    }

    PrivateInferenceIPCRequest request(const std::string& content, const std::string& system = "You are Tolva.",
                                       const std::optional<std::string>& history = std::nullopt) {
        auto r = test::sampleRequest(content);
        r.requestID = "6F9619FF-8B86-4011-B42D-00C04FC96" + std::to_string(100 + ++requests);
        r.systemPrompt = system;
        r.historyJSON = history;
        r.contextWindowTokens = 512;
        r.maxOutputTokens = 12;
        r.temperature = 0;
        return r;
    }

    static std::string text(test::Client& client, const PrivateInferenceIPCRequest& r, const fs::path& file) {
        const UniqueFd descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        const auto answer = client.generate(encodeRequest(r), descriptor.get());
        EXPECT_TRUE(answer.data) << (answer.error ? answer.error->what() : "no answer");
        return answer.data ? decodeReply(*answer.data).text : "";
    }

    // The preload a turn's request makes: its settings without its message.
    PrivateInferenceIPCRequest preloadFor(PrivateInferenceIPCRequest turn, const std::string& id) {
        turn.requestID = id;
        turn.content.clear();
        return turn;
    }

    // What a service that keeps nothing answers.
    std::string fresh(const PrivateInferenceIPCRequest& r) {
        auto client = connect(nullptr);
        return text(*client, r, model);
    }

    // The kept runtime is handed back after the reply is sent.
    static void settle(const RetainedRuntime& retained, bool holds) {
        for (int i = 0; i < 500 && retained.holds() != holds; ++i) std::this_thread::sleep_for(5ms);
    }

    velmora::test::TempFolder dir;
    fs::path work = dir / "PrivateInference";
    fs::path model = dir / "chat.gguf";
    int requests = 0;
};

TEST_F(RetainedRuntimeService, TheNextTurnUsesTheKeptEngineAndCacheAndRepliesAsAFreshService) {
    auto retained = std::make_shared<RetainedRuntime>(RetainedRuntime::Options{1h, 1h, [] { return false; }});
    auto client = connect(retained);
    const auto first = request("hello");
    const std::string firstReply = text(*client, first, model);
    settle(*retained, true);
    const auto engine = retained->engine().lock();
    ASSERT_TRUE(engine);
    const std::size_t firstCached = retained->cachedTokens();
    EXPECT_GT(firstCached, 0u);
    EXPECT_EQ(firstReply, fresh(first));

    const std::string history =
        nlohmann::json::array({{{"role", "user"}, {"content", "hello"}}, {{"role", "assistant"}, {"content", firstReply}}}).dump();
    const auto second = request("the world", "You are Tolva.", history);
    EXPECT_EQ(text(*client, second, model), fresh(second));
    settle(*retained, true);
    EXPECT_EQ(retained->engine().lock(), engine);   // not loaded again
    EXPECT_GT(retained->cachedTokens(), firstCached);

    // Another system prompt: the same engine, and the reply of a fresh service.
    const auto otherSystem = request("the world", "You are someone else.", history);
    EXPECT_EQ(text(*client, otherSystem, model), fresh(otherSystem));
    settle(*retained, true);
    EXPECT_EQ(retained->engine().lock(), engine);

    // Other engine settings load the model again.
    auto wider = request("hello");
    wider.contextWindowTokens = 1024;
    EXPECT_EQ(text(*client, wider, model), fresh(wider));
    settle(*retained, true);
    EXPECT_NE(retained->engine().lock(), engine);
}

TEST_F(RetainedRuntimeService, AChangedFileAnotherConnectionAResetAndTheConnectionsEndDropIt) {
    auto retained = std::make_shared<RetainedRuntime>(RetainedRuntime::Options{1h, 1h, [] { return false; }});
    auto client = connect(retained);
    text(*client, request("hello"), model);
    settle(*retained, true);
    auto engine = retained->engine().lock();

    // The same name with other contents: a new file, read anew.
    auto spec = lm::test::chatModelSpec("gemma");
    spec.seed += 1;
    const fs::path replacement = dir / "replacement.gguf";
    lm::test::writeChatModel(replacement, spec);
    fs::rename(replacement, model);
    const auto afterChange = request("hello");
    EXPECT_EQ(text(*client, afterChange, model), fresh(afterChange));
    settle(*retained, true);
    EXPECT_NE(retained->engine().lock(), engine);
    engine = retained->engine().lock();

    // Rewritten in place with a new modification time.
    lm::test::writeChatModel(model, lm::test::chatModelSpec("gemma"));
    const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, model.c_str(), later, 0), 0);
    text(*client, request("hello"), model);
    settle(*retained, true);
    EXPECT_NE(retained->engine().lock(), engine);

    // Another connection never starts from this one's cache.
    engine = retained->engine().lock();
    auto other = connect(retained);
    const auto otherFirst = request("hello");
    EXPECT_EQ(text(*other, otherFirst, model), fresh(otherFirst));
    settle(*retained, true);
    EXPECT_NE(retained->engine().lock(), engine);
    other->invalidate();   // the application's abandon, as on a lock
    settle(*retained, false);
    EXPECT_FALSE(retained->holds());

    text(*client, request("hello"), model);
    settle(*retained, true);
    client->reset();
    EXPECT_FALSE(retained->holds());
}

TEST_F(RetainedRuntimeService, APreloadLoadsTheEngineAndItsSystemPromptForTheFirstTurnOnce) {
    auto retained = std::make_shared<RetainedRuntime>(RetainedRuntime::Options{1h, 1h, [] { return false; }});
    auto client = connect(retained);
    const UniqueFd descriptor(::open(model.c_str(), O_RDONLY | O_CLOEXEC));
    const auto first = request("hello");
    auto ahead = preloadFor(first, "6F9619FF-8B86-4011-B42D-00C04FC96999");
    const auto answer = client->preloadLater(encodeRequest(ahead), descriptor.get()).get();
    ASSERT_TRUE(answer.loaded) << (answer.error ? answer.error->what() : "no answer");
    EXPECT_TRUE(*answer.loaded);
    ASSERT_TRUE(retained->holds());
    const auto engine = retained->engine().lock();
    EXPECT_GT(retained->cachedTokens(), 0u);   // the system prompt, run ahead

    EXPECT_EQ(text(*client, first, model), fresh(first));
    settle(*retained, true);
    EXPECT_EQ(retained->engine().lock(), engine);   // the turn took the loaded engine
    EXPECT_EQ(retained->enginesKept(), 1u);

    // A request without a valid identifier is refused; what is kept stays.
    ahead.requestID = "not-a-uuid";
    const auto refused = client->preloadLater(encodeRequest(ahead), descriptor.get()).get();
    EXPECT_FALSE(refused.loaded);
    EXPECT_TRUE(refused.error);
    EXPECT_EQ(retained->engine().lock(), engine);
}

TEST_F(RetainedRuntimeService, ATurnSentWhileThePreloadRunsWaitsForItAndTheModelLoadsOnce) {
    auto retained = std::make_shared<RetainedRuntime>(RetainedRuntime::Options{1h, 1h, [] { return false; }});
    auto client = connect(retained);
    const UniqueFd descriptor(::open(model.c_str(), O_RDONLY | O_CLOEXEC));
    const auto turn = request("hello");
    auto ahead = preloadFor(turn, "6F9619FF-8B86-4011-B42D-00C04FC96998");
    ahead.systemPrompt = "You are Tolva. " + std::string(200, 'a');   // a prompt the turn's arrival cuts short
    auto preloaded = client->preloadLater(encodeRequest(ahead), descriptor.get());
    auto replied = client->generateLater(encodeRequest(turn), descriptor.get());
    ASSERT_EQ(preloaded.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(replied.wait_for(10s), std::future_status::ready);
    const auto reply = replied.get();
    ASSERT_TRUE(reply.data) << (reply.error ? reply.error->what() : "no answer");
    EXPECT_EQ(decodeReply(*reply.data).text, fresh(turn));
    settle(*retained, true);
    EXPECT_EQ(retained->enginesKept(), 1u);
}

// After a reply the next turn's start runs ahead into the cache that holds the last prompt and reply: the
// same engine serves it, and the next turn, whose prompt starts with it, replies as a fresh service.
TEST_F(RetainedRuntimeService, APreloadAfterATurnRunsIntoItsCacheAndTheNextTurnRepliesAlike) {
    auto retained = std::make_shared<RetainedRuntime>(RetainedRuntime::Options{1h, 1h, [] { return false; }});
    auto client = connect(retained);
    const UniqueFd descriptor(::open(model.c_str(), O_RDONLY | O_CLOEXEC));
    const auto first = request("hello", "You are Tolva.\n\nGuidance: greet");
    const std::string firstReply = text(*client, first, model);
    settle(*retained, true);
    const auto engine = retained->engine().lock();
    const std::string recent = "You are Tolva.\n\nRecent conversation:\nUser: hello\nTolva: " + firstReply;
    const auto ahead = preloadFor(request("unused", recent), "6F9619FF-8B86-4011-B42D-00C04FC96996");
    const auto answer = client->preloadLater(encodeRequest(ahead), descriptor.get()).get();
    ASSERT_TRUE(answer.loaded) << (answer.error ? answer.error->what() : "no answer");
    EXPECT_TRUE(*answer.loaded);
    EXPECT_EQ(retained->engine().lock(), engine);
    const std::size_t opening = retained->cachedTokens();
    EXPECT_GT(opening, 0u);

    const auto second = request("the world", recent + "\n\nGuidance: answer");
    EXPECT_EQ(text(*client, second, model), fresh(second));
    settle(*retained, true);
    EXPECT_EQ(retained->engine().lock(), engine);
    EXPECT_GT(retained->cachedTokens(), opening);
    EXPECT_EQ(retained->enginesKept(), 1u);
}

TEST_F(RetainedRuntimeService, TheConnectionsEndDuringOrAfterThePreloadDropsWhatItLoaded) {
    auto retained = std::make_shared<RetainedRuntime>(RetainedRuntime::Options{1h, 1h, [] { return false; }});
    const UniqueFd descriptor(::open(model.c_str(), O_RDONLY | O_CLOEXEC));
    const auto ahead = preloadFor(request("unused"), "6F9619FF-8B86-4011-B42D-00C04FC96997");
    for (const bool waitForIt : {false, true}) {
        auto client = connect(retained);
        auto preloaded = client->preloadLater(encodeRequest(ahead), descriptor.get());
        if (waitForIt) {
            ASSERT_EQ(preloaded.wait_for(10s), std::future_status::ready);
        }
        client->invalidate();   // the application's abandon, as on a lock
        // A load the end did not stop in time is dropped after it.
        std::this_thread::sleep_for(200ms);
        settle(*retained, false);
        EXPECT_FALSE(retained->holds()) << waitForIt;
    }
    // Short of memory: nothing is loaded.
    auto pressed = std::make_shared<RetainedRuntime>(RetainedRuntime::Options{1h, 1h, [] { return true; }});
    auto client = connect(pressed);
    const auto answer = client->preloadLater(encodeRequest(ahead), descriptor.get()).get();
    ASSERT_TRUE(answer.loaded);
    EXPECT_FALSE(*answer.loaded);
    EXPECT_FALSE(pressed->holds());
}

TEST_F(RetainedRuntimeService, ACancelledRequestLeavesNothingThatChangesTheNextReply) {
    auto retained = std::make_shared<RetainedRuntime>(RetainedRuntime::Options{1h, 1h, [] { return false; }});
    auto client = connect(retained);
    text(*client, request("hello"), model);
    settle(*retained, true);

    auto longer = request(std::string(300, 'a'));
    longer.maxOutputTokens = 64;
    const UniqueFd descriptor(::open(model.c_str(), O_RDONLY | O_CLOEXEC));
    auto pending = client->generateLater(encodeRequest(longer), descriptor.get());
    client->cancel(longer.requestID);
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);

    const auto next = request("hello again");
    EXPECT_EQ(text(*client, next, model), fresh(next));
}

}  // namespace
}  // namespace velmora::inference_service
