// A private turn through the controller to the real inference service, on a tiny model
// written by the test.
#include <signal.h>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>

#include <QEventLoop>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "chat_test_fixture.h"
#include "inference/local_gemma_driver_error.h"
#include "inference/private_inference_xpc_transport.h"
#include "platform/atomic_file.h"
#include "storage/local_conversation_store.h"
#include "support/chat_model.h"

namespace velmora::app::test {
namespace {

using records::BubbleRole;

std::string assistantText(const ChatFacet& chat) {
    const auto& messages = chat.messagesValue();
    return !messages.empty() && messages.back().role == BubbleRole::assistant ? messages.back().text : std::string();
}

class ChatEndToEnd : public ::testing::Test {
protected:
    ChatEndToEnd() : ChatEndToEnd(std::map<std::string, std::string>{}) {}
    // Opens with these variables in the process environment; what start-up prints (the runtime
    // self-probe's report) is kept in startupOutput.
    explicit ChatEndToEnd(const std::map<std::string, std::string>& environment)
        : runtime("XDG_RUNTIME_DIR", (c.home.folder / "run").c_str()),
          cache("XDG_CACHE_HOME", (c.home.folder / "cache").c_str()) {
        platform::createPrivateDirectories(c.home.folder / "run");
        std::filesystem::create_directories(c.modelFile().parent_path());
        lm::test::writeChatModel(c.modelFile(), lm::test::chatModelSpec("gemma", true));
        c.serviceProgram = VELMORA_SERVICE_PROGRAM;
        for (const auto& [name, value] : environment)
            variables.push_back(std::make_unique<velmora::test::ScopedEnvironment>(name.c_str(), value.c_str()));
        auto* const previous = std::cout.rdbuf(startupOutput.rdbuf());
        c.open(false);
        std::cout.rdbuf(previous);
    }

    void longReplies() {
        inference::LocalRuntimeSettings settings;
        settings.backendPreference = inference::LocalRuntimeBackendPreference::cpuOnly;
        settings.maxOutputTokens = 4096;
        settings.contextWindowTokens = 8192;
        c.services().localRuntimeSettingsStore->save(settings, inference::LocalModelDescriptor::gemma3270M().id);
    }

    ChatHome c;
    velmora::test::ScopedEnvironment runtime;
    velmora::test::ScopedEnvironment cache;
    std::vector<std::unique_ptr<velmora::test::ScopedEnvironment>> variables;
    std::ostringstream startupOutput;
};

// Start-up runs the self-probe the environment asks for.
class ChatEndToEndProbe : public ChatEndToEnd {
protected:
    ChatEndToEndProbe()
        : ChatEndToEnd({{"TOLVA_RUNTIME_PROBE", " Yes "},
                        {"TOLVA_RUNTIME_PROBE_MESSAGES", R"(["Hi there", "  ", "And again?"])"},
                        // The test's model has a 64-token window: the raw path keeps the prompt inside it.
                        {"TOLVA_RUNTIME_PROBE_FORCE_RAW", "on"},
                        {"TOLVA_RUNTIME_PROBE_SYSTEM_PROMPT", "You are Tolva."}}) {}
};

TEST_F(ChatEndToEnd, AStreamedReplyFillsTheBubbleInOrderAndIsSavedEncrypted) {
    ASSERT_TRUE(c.chat().canSendMessages()) << c.chat().disabledSendMessage().toStdString();
    std::vector<std::string> seen;
    QObject::connect(&c.model(), &AppModel::messagesChanged, [&] {
        const auto text = assistantText(c.chat());
        if (!text.empty() && (seen.empty() || seen.back() != text)) seen.push_back(text);
    });
    c.model().setDraft("Hello there, how are you?");
    runTask(c.chat().sendCurrentDraft());

    EXPECT_FALSE(c.model().isSendingMessage());
    EXPECT_FALSE(c.chat().localRecoveryStateValue()) << c.chat().localRecoveryStateValue()->detail.value_or("");
    const auto& messages = c.chat().messagesValue();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].text, "Hello there, how are you?");
    const auto reply = messages.back();
    EXPECT_EQ(reply.role, BubbleRole::assistant);
    EXPECT_FALSE(reply.text.empty());
    // Every streamed state of the bubble is an earlier part of the final answer.
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].size(), seen[i].size());
    for (const auto& text : seen) EXPECT_EQ(reply.text.rfind(text, 0), 0u) << text;
    EXPECT_TRUE(c.model().draft().isEmpty());
    EXPECT_EQ(c.model().providerLabel(), QString::fromUtf8("Tolva \xE2\x80\xA2 Private local"));

    // Saved encrypted: the file holds no plain text, and the store reads both bubbles back.
    const auto owner = c.facet().sessionOwnerKeys().front();
    const auto& store = *c.services().localConversationStore;
    std::ifstream file(store.encryptedSessionsURL(owner), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("Hello there"), std::string::npos);
    const auto sessions = store.loadSessions(owner);
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_EQ(sessions[0].messages.size(), messages.size());  // the greeting is kept, as on screen
    EXPECT_EQ(sessions[0].messages.back(), reply);

    // The run is in the model's benchmark.
    const auto benchmarks = c.services().localModelBenchmarkStore->loadAll();
    const auto record = benchmarks.at(inference::LocalModelDescriptor::gemma3270M().id);
    EXPECT_EQ(record.successCount, 1);
    EXPECT_EQ(record.lastBackendLabel, "Gemma 3 270M local \xE2\x80\xA2 CPU");
    EXPECT_TRUE(record.averageTotalLatency);
}

TEST_F(ChatEndToEnd, StopMidStreamKeepsTheMessageAndOffersARetry) {
    longReplies();
    c.model().setDraft("Tell me a very long story.");
    auto turn = c.chat().sendCurrentDraft();
    ASSERT_TRUE(waitUntil([&] { return c.model().localReplyHasOutput(); }));
    runTask(c.chat().stopCurrentGeneration());
    runTask(std::move(turn));
    const auto recovery = c.chat().localRecoveryStateValue();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->message.rfind("Stopped.", 0), 0u) << recovery->message;
    EXPECT_FALSE(recovery->detail);
    EXPECT_EQ(c.chat().lastUserMessageText(), "Tell me a very long story.");
    // A stop is not a failure of the model.
    EXPECT_EQ(c.services().localModelBenchmarkStore->loadAll()[inference::LocalModelDescriptor::gemma3270M().id].failureCount, 0);

    // The private retry abandons the old connection first and then completes on a new one.
    runTask(c.chat().retryPrivateReply());
    EXPECT_FALSE(c.chat().localRecoveryStateValue());
    EXPECT_EQ(c.chat().messagesValue().back().role, BubbleRole::assistant);
}

TEST_F(ChatEndToEnd, AServiceKilledMidTurnLeavesARecoveryStateAndTheNextTurnWorks) {
    longReplies();
    c.model().setDraft("Keep talking for a while.");
    auto turn = c.chat().sendCurrentDraft();
    ASSERT_TRUE(waitUntil([&] { return c.model().localReplyHasOutput(); }));
    const auto pid = c.services().localGemmaService->runtimeDriver()->servicePid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    runTask(std::move(turn));
    const auto recovery = c.chat().localRecoveryStateValue();
    ASSERT_TRUE(recovery);
    EXPECT_TRUE(recovery->detail) << recovery->message;
    EXPECT_EQ(c.chat().lastUserMessageText(), "Keep talking for a while.");
    const auto owner = c.facet().sessionOwnerKeys().front();
    const auto stored = c.services().localConversationStore->loadSessions(owner);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].messages[1].text, "Keep talking for a while.");

    inference::LocalRuntimeSettings shorter;
    shorter.backendPreference = inference::LocalRuntimeBackendPreference::cpuOnly;
    shorter.maxOutputTokens = 128;
    c.services().localRuntimeSettingsStore->save(shorter, inference::LocalModelDescriptor::gemma3270M().id);
    c.model().setDraft("Are you back?");
    runTask(c.chat().sendCurrentDraft());
    EXPECT_FALSE(c.chat().localRecoveryStateValue()) << c.chat().localRecoveryStateValue()->detail.value_or("");
    EXPECT_EQ(c.chat().messagesValue().back().role, BubbleRole::assistant);
}

TEST_F(ChatEndToEnd, AMessageBeyondTheContextWindowSaysSoAndKeepsTheMessage) {
    inference::LocalRuntimeSettings small;
    small.backendPreference = inference::LocalRuntimeBackendPreference::cpuOnly;
    small.contextWindowTokens = 2048;
    c.services().localRuntimeSettingsStore->save(small, inference::LocalModelDescriptor::gemma3270M().id);
    // The message itself is sent whole; with the test model's vocabulary it alone fills the window.
    std::string longMessage;
    while (longMessage.size() < 9000) longMessage += "Quiet rivers bend past hollow stones at dusk. ";
    longMessage.pop_back();
    c.model().setDraft(QString::fromStdString(longMessage));
    runTask(c.chat().sendCurrentDraft());

    const auto recovery = c.chat().localRecoveryStateValue();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->detail.value_or(""), inference::driver_messages::kContextWindowExceeded) << recovery->message;
    EXPECT_EQ(c.chat().lastUserMessageText().toStdString(), longMessage);
    EXPECT_EQ(c.chat().messagesValue().back().role, BubbleRole::user) << "no empty reply bubble is left";
    const auto record =
        c.services().localModelBenchmarkStore->loadAll().at(inference::LocalModelDescriptor::gemma3270M().id);
    EXPECT_EQ(record.lastError, std::string(inference::driver_messages::kContextWindowExceeded));

    // What the sentence advises works: a fresh thread at the usual window answers, and the
    // service stayed usable.
    inference::LocalRuntimeSettings usual;
    usual.backendPreference = inference::LocalRuntimeBackendPreference::cpuOnly;
    c.services().localRuntimeSettingsStore->save(usual, inference::LocalModelDescriptor::gemma3270M().id);
    runTask(c.chat().startFreshConversation());
    c.model().setDraft("Hello again.");
    runTask(c.chat().sendCurrentDraft());
    EXPECT_FALSE(c.chat().localRecoveryStateValue()) << c.chat().localRecoveryStateValue()->detail.value_or("");
}

TEST_F(ChatEndToEndProbe, TheRuntimeProbeRunsAtStartUpThroughTheRealService) {
    const auto report = startupOutput.str();
    EXPECT_NE(report.find("[TolvaProbe] Starting local runtime probe\n"), std::string::npos) << report;
    EXPECT_NE(report.find("[TolvaProbe] Installed models: gemma-3-270m\n"), std::string::npos) << report;
    EXPECT_NE(report.find("[TolvaProbe] Personalization unavailable, using raw probe prompt for turn=1\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("[TolvaProbe] Prompt sizes turn=1 system=14 turnContext=0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("[TolvaProbe] Success provider=Gemma 3 270M local \xE2\x80\xA2 CPU turn=2\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("turn=3"), std::string::npos) << report;
    EXPECT_EQ(report.find("Failure"), std::string::npos) << report;

    // Once per controller, whatever the environment says.
    std::ostringstream again;
    runTask(c.chat().runDebugRuntimeProbeIfNeeded({{"TOLVA_RUNTIME_PROBE", "1"}}, again));
    EXPECT_TRUE(again.str().empty());
}

TEST(ChatRuntimeProbe, SwitchesAndScriptedMessages) {
    const struct {
        std::map<std::string, std::string> environment;
        std::vector<std::string> messages;
    } cases[] = {
        {{}, {"Say hello in one sentence."}},
        {{{"TOLVA_RUNTIME_PROBE_MESSAGES", "not json"}, {"TOLVA_RUNTIME_PROBE_PROMPT", " raw "}}, {" raw "}},
        {{{"TOLVA_RUNTIME_PROBE_MESSAGES", R"(["a", " ", "b "])"}}, {"a", "b"}},
        {{{"TOLVA_RUNTIME_PROBE_MESSAGES", R"([" "])"}}, {"Say hello in one sentence."}},
        {{{"TOLVA_RUNTIME_PROBE_MESSAGES", R"([1])"}, {"TOLVA_RUNTIME_PROBE_PROMPT", ""}}, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatFacet::debugProbeMessages(c.environment), c.messages);

    for (const auto* value : {"2", "enabled", ""}) {
        std::ostringstream out;
        ChatHome fresh;
        fresh.open(false);
        runTask(fresh.chat().runDebugRuntimeProbeIfNeeded({{"TOLVA_RUNTIME_PROBE", value}}, out));
        EXPECT_TRUE(out.str().empty()) << value;
    }
}

}  // namespace
}  // namespace velmora::app::test
