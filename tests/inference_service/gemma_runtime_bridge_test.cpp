#include "inference_service/gemma_runtime_bridge.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>

#include "inference_service/service_errors.h"
#include "support/chat_model.h"
#include "test_support/temp_folder.h"

namespace velmora::inference_service {
namespace {
namespace fs = std::filesystem;

std::vector<std::pair<lm::Role, std::string>> summary(const std::vector<lm::Message>& messages) {
    std::vector<std::pair<lm::Role, std::string>> result;
    for (const auto& message : messages) result.emplace_back(message.role, message.text());
    return result;
}

TEST(GemmaRuntimeBridgeHistory, ReadsQualifyingTurnsAndSkipsTheRest) {
    using lm::Role;
    using Turns = std::vector<std::pair<Role, std::string>>;
    const std::pair<std::optional<std::string>, Turns> cases[] = {
        {R"([{"role":"user","content":"A"},
             {"role":"assistant","content":[{"type":"text","text":"B"},{"type":"image","url":"x"},{"type":"text","text":"C"}]}])",
         Turns{{Role::user, "A"}, {Role::model, "B\nC"}}},
        {R"([{"role":"system","content":"s"},{"role":"tool","content":"t"},{"role":"User","content":"u"},
             {"content":"no role"},{"role":"user","content":""},{"role":"user","content":[{"type":"image"}]},
             {"role":"model","content":"   "},{"role":"user","content":5}])",
         Turns{{Role::model, "   "}}},
        {R"([{"role":"user","content":"A"}, 3])", Turns{}},
        {R"([{"role":"user","content":[{"type":"text","text":"A"}, "loose"]}])", Turns{}},
        {"not json", Turns{}},
        {R"({"role":"user","content":"A"})", Turns{}},
        {std::nullopt, Turns{}},
    };
    for (const auto& [history, expected] : cases) {
        EXPECT_EQ(summary(GemmaRuntimeBridge::initialMessages(history)), expected) << history.value_or("<absent>");
    }
}

TEST(GemmaRuntimeBridgeMessages, ExtraContextImagesAndCacheFolder) {
    EXPECT_FALSE(GemmaRuntimeBridge::extraContextDictionary(std::nullopt));
    EXPECT_FALSE(GemmaRuntimeBridge::extraContextDictionary(" \n\t "));
    EXPECT_EQ(GemmaRuntimeBridge::extraContextDictionary(" today \n"), (lm::ExtraContext{{"turn_context", "today"}}));

    test::TempFolder dir;
    std::ofstream(dir / "there.png") << "x";
    const auto message = GemmaRuntimeBridge::makeMessage("look", {(dir / "missing.png").string(), (dir / "there.png").string()});
    EXPECT_EQ(message.role, lm::Role::user);
    ASSERT_EQ(message.contents.size(), 2u);
    EXPECT_EQ(message.contents[0].kind, lm::Content::Kind::imageFile);
    EXPECT_EQ(message.contents[0].value, (dir / "there.png").string());
    EXPECT_EQ(message.contents[0].descriptor, -1);
    EXPECT_EQ(message.contents[1].kind, lm::Content::Kind::text);
    EXPECT_EQ(message.contents[1].value, "look");

    // The service's handed-over image is read through its descriptor, even where the name cannot be
    // checked; names that only look like one stay paths.
    const auto handedOver = GemmaRuntimeBridge::makeMessage("look", {"/dev/fd/987", "/dev/fd/9x", "/dev/fd/-1"});
    ASSERT_EQ(handedOver.contents.size(), 2u);
    EXPECT_EQ(handedOver.contents[0].kind, lm::Content::Kind::imageFile);
    EXPECT_EQ(handedOver.contents[0].descriptor, 987);
    EXPECT_EQ(handedOver.contents[1].kind, lm::Content::Kind::text);

    for (const auto& [folder, expected] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"", std::nullopt}, {":nocache", std::nullopt}, {"/cache/here", "/cache/here"}}) {
        RuntimeBridgeParameters parameters;
        parameters.cacheDirectory = folder;
        EXPECT_EQ(GemmaRuntimeBridge(parameters).resolvedCacheDirectory(), expected) << folder;
    }
}

TEST(GemmaRuntimeBridgeMessages, ConfiguresTheEngineAndConversationFromTheRequest) {
    RuntimeBridgeParameters parameters{"/work/alias.litertlm", "/work", "Be brief.", R"([{"role":"user","content":"hi"}])", {}, 7};
    parameters.configuration = {GemmaRuntimeBackendPreference::cpuOnly, 2048, 300, 256, 32, 0.9f, 0.5f, true, false};
    GemmaRuntimeBridge cpu(parameters);
    const auto engine = cpu.engineSettings();
    EXPECT_EQ(engine.modelPath, "/work/alias.litertlm");
    EXPECT_EQ(engine.modelDescriptor, 7);   // the runtime reads the file the service holds
    EXPECT_EQ(engine.backend, lm::Backend::cpu);
    EXPECT_EQ(engine.visionBackend, lm::Backend::cpu);
    EXPECT_EQ(engine.maxNumTokens, 2048);
    EXPECT_EQ(engine.cacheDirectory, "/work");
    EXPECT_EQ(engine.threads, 0);
    const auto conversation = cpu.conversationSettings();
    EXPECT_EQ(conversation.systemMessage->text(), "Be brief.");
    EXPECT_EQ(conversation.history.size(), 1u);
    EXPECT_EQ(conversation.sampler.topK, 32);
    EXPECT_EQ(conversation.sampler.topP, 0.9f);
    EXPECT_EQ(conversation.sampler.temperature, 0.5f);
    EXPECT_EQ(conversation.sampler.seed, 0u);
    EXPECT_EQ(conversation.visualTokenBudget, 280);

    parameters.configuration.backendPreference = GemmaRuntimeBackendPreference::gpuOnly;
    parameters.configuration.useVisionBackend = false;
    GemmaRuntimeBridge gpu(parameters);
    EXPECT_EQ(gpu.engineSettings().backend, lm::Backend::gpu);
    EXPECT_FALSE(gpu.engineSettings().visionBackend);
    EXPECT_FALSE(gpu.conversationSettings().visualTokenBudget);
    // Automatic is the runtime's choice, which here is the CPU.
    parameters.configuration.backendPreference = GemmaRuntimeBackendPreference::automatic;
    EXPECT_EQ(GemmaRuntimeBridge(parameters).engineSettings().backend, lm::Backend::cpu);
}

struct StreamOutcome {
    std::vector<std::string> updates;
    std::optional<GemmaBridgeResult> result;
    std::exception_ptr failure;
};

class GemmaRuntimeBridgeModel : public ::testing::Test {
protected:
    GemmaRuntimeBridgeModel() { lm::test::writeChatModel(modelPath, lm::test::chatModelSpec("gemma")); }

    RuntimeBridgeParameters parameters(GemmaRuntimeBackendPreference backend = GemmaRuntimeBackendPreference::automatic,
                                       std::int64_t maxOutput = 24) const {
        RuntimeBridgeParameters p{modelPath.string(), ":nocache", "Be brief.", std::nullopt, {}};
        p.configuration = {backend, 256, maxOutput, 256, 40, 0.95f, 0.8f, false, false};
        return p;
    }

    static StreamOutcome stream(const std::shared_ptr<GemmaRuntimeBridge>& bridge, const std::string& text,
                                std::function<void(const std::string&)> onEachUpdate = nullptr) {
        auto outcome = std::make_shared<StreamOutcome>();
        std::promise<void> done;
        bridge->sendMessageStream(
            text, std::nullopt,
            [outcome, onEachUpdate](const std::string& soFar) {
                outcome->updates.push_back(soFar);
                if (onEachUpdate) onEachUpdate(soFar);
            },
            [outcome, &done](std::optional<GemmaBridgeResult> result, std::exception_ptr failure) {
                outcome->result = std::move(result);
                outcome->failure = failure;
                done.set_value();
            });
        done.get_future().wait();
        return *outcome;
    }

    test::TempFolder dir;
    fs::path modelPath = dir / "chat.gguf";
};

TEST_F(GemmaRuntimeBridgeModel, StreamsWhatTheRuntimeAloneProduces) {
    auto bridge = GemmaRuntimeBridge::create(parameters());
    const auto outcome = stream(bridge, "Hello there");
    ASSERT_FALSE(outcome.failure);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->backendLabel, "CPU");
    ASSERT_FALSE(outcome.updates.empty());
    EXPECT_EQ(outcome.updates.back(), outcome.result->text);
    for (std::size_t i = 1; i < outcome.updates.size(); ++i) EXPECT_EQ(outcome.updates[i].rfind(outcome.updates[i - 1], 0), 0u);

    auto engine = lm::Engine::create(bridge->engineSettings());
    engine->initialize();
    auto alone = lm::Conversation::create(engine, bridge->conversationSettings());
    EXPECT_EQ(alone->send(lm::Message::fromText(lm::Role::user, "Hello there"), {}, 24).text(), outcome.result->text);

    // The one-shot send continues the same conversation.
    const auto second = bridge->sendMessage("And now?", {}, std::nullopt);
    EXPECT_EQ(second.text, alone->send(lm::Message::fromText(lm::Role::user, "And now?"), {}, 24).text());
}

TEST_F(GemmaRuntimeBridgeModel, OneGenerationAtATimeAndCancelEndsIt) {
    auto bridge = GemmaRuntimeBridge::create(parameters(GemmaRuntimeBackendPreference::cpuOnly, 200));
    std::promise<void> firstUpdate;
    std::promise<void> proceed;
    auto proceeding = proceed.get_future().share();
    std::promise<StreamOutcome> finished;
    auto outcome = std::make_shared<StreamOutcome>();
    bridge->sendMessageStream(
        "Tell me a long story", std::nullopt,
        [&, outcome, proceeding](const std::string& soFar) {
            outcome->updates.push_back(soFar);
            if (outcome->updates.size() == 1) {
                firstUpdate.set_value();
                proceeding.wait();   // the generation stays busy until the test has looked
            }
        },
        [&, outcome](std::optional<GemmaBridgeResult> result, std::exception_ptr failure) {
            outcome->result = std::move(result);
            outcome->failure = failure;
            finished.set_value(*outcome);
        });
    ASSERT_EQ(firstUpdate.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    try {
        bridge->sendMessageStream("again", std::nullopt, [](const std::string&) {}, [](auto, auto) {});
        ADD_FAILURE() << "a second generation started";
    } catch (const inference::PrivateInferenceError& e) {
        EXPECT_EQ(e.code(), 2101);
        EXPECT_STREQ(e.what(), "A local generation is already running.");
    }
    bridge->cancelActiveGeneration();
    proceed.set_value();
    auto future = finished.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto ended = future.get();
    // Cancelled after the first chunk: the text so far, or the cancellation.
    if (ended.result) {
        EXPECT_EQ(ended.result->text, ended.updates.front());
    } else {
        EXPECT_THROW(std::rethrow_exception(ended.failure), GenerationCancelled);
    }
    EXPECT_EQ(ended.updates.size(), 1u);
    EXPECT_EQ(boundaryError(ended.failure).code(), 4290);
    bridge->cancelActiveGeneration();   // nothing running: no effect
}

TEST_F(GemmaRuntimeBridgeModel, RuntimeFailuresCarryTheirStep) {
    const auto failureCode = [&](RuntimeBridgeParameters p) {
        const auto outcome = stream(GemmaRuntimeBridge::create(std::move(p)), "Hi");
        EXPECT_TRUE(outcome.failure);
        EXPECT_FALSE(outcome.result);
        return boundaryError(outcome.failure).code();
    };
    EXPECT_EQ(failureCode(parameters(GemmaRuntimeBackendPreference::gpuOnly)), 4212);   // no GPU backend here
    auto missing = parameters();
    missing.modelPath = (dir / "missing.gguf").string();
    EXPECT_EQ(failureCode(missing), 4212);
    auto bundle = parameters();
    bundle.modelPath = (dir / "model.litertlm").string();
    std::ofstream(bundle.modelPath) << "PK\x03\x04 not a model";
    EXPECT_EQ(failureCode(bundle), 4212);
    auto sampler = parameters();
    sampler.configuration.topP = 2.0f;
    EXPECT_EQ(failureCode(sampler), 4230);
    auto vision = parameters(GemmaRuntimeBackendPreference::cpuOnly);
    vision.configuration.useVisionBackend = true;
    EXPECT_EQ(failureCode(vision), 4212);   // no vision encoder in the model
}

}  // namespace
}  // namespace velmora::inference_service
