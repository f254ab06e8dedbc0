// A private conversation end to end: the application's transport, the real service program in its
// sandbox, and the on-device runtime on a tiny model written by the test.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "inference/channel/serial_queue.h"
#include "inference/local_gemma_driver_error.h"
#include "inference/private_inference_xpc_transport.h"
#include "inference_service/gemma_runtime_bridge.h"
#include "lm/runtime.h"
#include "platform/atomic_file.h"
#include "platform/user_defaults.h"
#include "support/chat_model.h"
#include "support/service_fixture.h"
#include "inference/private_inference_service_launcher.h"
#include "test_support/temp_folder.h"

namespace velmora::inference {
namespace {
namespace fs = std::filesystem;

class ChatModelSource final : public PrivateInferenceModelSource {
public:
    explicit ChatModelSource(fs::path file) : file_(std::move(file)) {
        descriptor_ = LocalModelDescriptor::gemma3270M();
        descriptor_.runtimeSupport = LocalModelRuntimeSupport::supportedOnIOS();
    }
    LocalModelDescriptor activeDescriptor() const override { return descriptor_; }
    std::vector<LocalModelDescriptor> installedDescriptors() const override { return {descriptor_}; }
    std::optional<fs::path> installedModelURL(const LocalModelDescriptor&) const override { return file_; }
    std::optional<fs::path> installedProjectorURL(const LocalModelDescriptor&) const override { return std::nullopt; }
    LocalModelDescriptor descriptor_;

private:
    fs::path file_;
};

class RuntimeEndToEnd : public ::testing::Test {
protected:
    RuntimeEndToEnd()
        : runtime("XDG_RUNTIME_DIR", (dir / "run").c_str()), cache("XDG_CACHE_HOME", (dir / "cache").c_str()) {
        platform::createPrivateDirectories(dir / "run");
        lm::test::writeChatModel(modelFile, lm::test::chatModelSpec("gemma"));
        models = std::make_shared<ChatModelSource>(modelFile);
        settingsStore = std::make_shared<LocalRuntimeSettingsStore>(std::make_shared<platform::UserDefaults>(dir / "defaults.json"));
    }

    std::unique_ptr<PrivateInferenceXPCTransport> makeTransport() {
        PrivateInferenceTransportOptions options;
        options.serviceExecutable = VELMORA_SERVICE_PROGRAM;
        options.mainThread = [this](std::function<void()> work) { mainThread.async(std::move(work)); };
        options.deviceSnapshot = [] { return DeviceCapabilitySnapshot{16.0, 100.0}; };
        return std::make_unique<PrivateInferenceXPCTransport>(models, settingsStore, options);
    }

    // What the runtime alone answers for the same request settings.
    std::string runtimeAlone(const LocalRuntimeSettings& settings, const std::string& content) const {
        lm::EngineSettings engineSettings;
        engineSettings.modelPath = modelFile.string();
        engineSettings.maxNumTokens = settings.contextWindowTokens;
        auto engine = lm::Engine::create(engineSettings);
        engine->initialize();
        lm::ConversationSettings conversationSettings;
        conversationSettings.systemMessage = lm::Message::fromText(lm::Role::system, "You are Tolva.");
        conversationSettings.sampler = {static_cast<int>(settings.topK), static_cast<float>(settings.topP),
                                        static_cast<float>(settings.temperature), 0};
        auto conversation = lm::Conversation::create(engine, conversationSettings);
        return conversation->send(lm::Message::fromText(lm::Role::user, content), {}, settings.maxOutputTokens).text();
    }

    test::TempFolder dir;
    test::ScopedEnvironment runtime;
    test::ScopedEnvironment cache;
    fs::path modelFile = dir / "gemma-tiny.gguf";
    std::shared_ptr<ChatModelSource> models;
    std::shared_ptr<LocalRuntimeSettingsStore> settingsStore;
    SerialQueue mainThread;
};

TEST_F(RuntimeEndToEnd, StreamsTheSameTextAsTheRuntimeAlone) {
    LocalRuntimeSettings stored;
    stored.backendPreference = LocalRuntimeBackendPreference::cpuOnly;
    stored.maxOutputTokens = 256;
    settingsStore->save(stored, models->descriptor_.id);
    const auto settings = stored.normalized().clamped(models->descriptor_, DeviceCapabilitySnapshot{16.0, 100.0});

    auto transport = makeTransport();
    std::mutex mutex;
    std::vector<std::string> updates;
    const auto reply = transport->stream("Hello, how are you?", "chat-1", "You are Tolva.", std::nullopt, {},
                                         [&](const std::string& text) {
                                             std::lock_guard lock(mutex);
                                             updates.push_back(text);
                                         });
    EXPECT_EQ(reply.text, runtimeAlone(settings, "Hello, how are you?"));
    EXPECT_EQ(reply.backendLabel, "CPU");
    std::lock_guard lock(mutex);
    for (const auto& update : updates) EXPECT_EQ(reply.text.rfind(update, 0), 0u) << update;
    // Nothing of the request is left in the service's work folder.
    const fs::path work = dir / "cache" / "app.velmora.VelmoraLocal.PrivateInferenceService" / "PrivateInference";
    transport->send("Again?", std::nullopt, "You are Tolva.", std::nullopt, {});
    std::size_t entries = 0;
    for (int i = 0; i < 200; ++i) {
        entries = static_cast<std::size_t>(std::distance(fs::directory_iterator(work), fs::directory_iterator()));
        if (entries == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(entries, 0u);
}

TEST_F(RuntimeEndToEnd, APreloadStartsTheServiceAndTheFirstTurnRepliesAsWithoutIt) {
    LocalRuntimeSettings stored;
    stored.backendPreference = LocalRuntimeBackendPreference::cpuOnly;
    settingsStore->save(stored, models->descriptor_.id);
    const auto settings = stored.normalized().clamped(models->descriptor_, DeviceCapabilitySnapshot{16.0, 100.0});

    auto transport = makeTransport();
    EXPECT_TRUE(transport->preload("You are Tolva."));
    EXPECT_NE(transport->servicePid(), 0);
    const auto reply = transport->send("Hello, how are you?", std::nullopt, "You are Tolva.", std::nullopt, {});
    EXPECT_EQ(reply.text, runtimeAlone(settings, "Hello, how are you?"));

    // A stop asked for before it starts sends nothing; a stop while it waits drops the connection, and the
    // next turn opens a new one.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(transport->preload("You are Tolva.", stopped.get_token()));
    std::stop_source later;
    std::thread stopper([&] { later.request_stop(); });
    transport->preload("You are Tolva.", later.get_token());
    stopper.join();
    EXPECT_EQ(transport->send("Hello, how are you?", std::nullopt, "You are Tolva.", std::nullopt, {}).text, reply.text);
}

TEST_F(RuntimeEndToEnd, TheDefaultSettingsRunAndAGpuRequestFailsWithTheRuntimesError) {
    auto transport = makeTransport();
    // No stored settings: automatic, which runs on the CPU.
    const auto reply = transport->send("Hi", std::nullopt, "You are Tolva.", std::nullopt, {});
    EXPECT_EQ(reply.backendLabel, "CPU");
    EXPECT_FALSE(reply.text.empty());

    // The application never sends gpuOnly; a client that does gets the runtime's engine error.
    PrivateInferenceServiceLauncher launcher(VELMORA_SERVICE_PROGRAM);
    inference_service::test::Client client(launcher.connect());
    auto request = inference_service::test::sampleRequest("Hi");
    request.backendPreference = "gpuOnly";
    const UniqueFd model(::open(modelFile.c_str(), O_RDONLY | O_CLOEXEC));
    const auto answer = client.generate(encodeRequest(request), model.get());
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->domain(), "app.velmora.VelmoraLocal.private-inference.runtime");
    EXPECT_EQ(answer.error->code(), 4212);
    request.backendPreference = "cpuOnly";
    const auto cpu = client.generate(encodeRequest(request), model.get());
    ASSERT_TRUE(cpu.data);
    EXPECT_EQ(decodeReply(*cpu.data).backendLabel, "CPU");
}

}  // namespace
}  // namespace velmora::inference
