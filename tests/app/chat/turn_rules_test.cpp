#include "app/chat/turn_rules.h"

#include <gtest/gtest.h>

#include "app/chat/chat_room_status.h"
#include "inference/local_gemma_driver_error.h"

namespace velmora::app::chat {
namespace {

using inference::LocalModelDescriptor;
using inference::LocalModelStatus;
using records::ConversationSource;

// A catalog model marked as fully supported, so texts do not take the experimental variants.
LocalModelDescriptor supportedQwen() {
    auto d = LocalModelDescriptor::qwen3_0_6B();
    d.runtimeSupport = inference::LocalModelRuntimeSupport::supportedOnIOS();
    return d;
}

LocalModelStatus readyStatus(const LocalModelDescriptor& d = supportedQwen()) {
    return LocalModelStatus::ready(d, "/models/x.gguf");
}

struct Fixture {
    assistant::PersonalizationSnapshot snapshot = assistant::PersonalizationBuilder::localOnly("local-guest-1");
    ChatState state() const {
        ChatState s;
        s.phase = WorkspacePhase::localOnly;
        s.personalization = &snapshot;
        s.localModelStatus = readyStatus();
        return s;
    }
};

TEST(TurnRules, WhetherTheComposerMaySend) {
    Fixture f;
    const struct {
        const char* name;
        std::function<void(ChatState&)> change;
        bool canSend;
    } cases[] = {
        {"guest with a ready model", [](ChatState&) {}, true},
        {"no workspace", [](ChatState& s) { s.phase = WorkspacePhase::signedOut; }, false},
        {"locked", [](ChatState& s) { s.privateWorkspaceLoadAllowed = false; }, false},
        {"sending", [](ChatState& s) { s.isSendingMessage = true; }, false},
        {"benchmarking", [](ChatState& s) { s.isBenchmarkingLocalModel = true; }, false},
        {"verifying a code", [](ChatState& s) { s.isVerifyingCode = true; }, false},
        {"people draft off the private lane",
         [](ChatState& s) {
             s.peopleConversationName = "Ana";
             s.selectedConversationSource = ConversationSource::velmora;
         },
         false},
        {"people draft on the private lane", [](ChatState& s) { s.peopleConversationName = "Ana"; }, true},
        {"no snapshot", [](ChatState& s) { s.personalization = nullptr; }, false},
        {"model missing", [](ChatState& s) { s.localModelStatus = LocalModelStatus::notInstalled(LocalModelDescriptor::qwen3_0_6B()); }, false},
        {"image request without a model",
         [](ChatState& s) {
             s.localModelStatus = LocalModelStatus::notInstalled(LocalModelDescriptor::qwen3_0_6B());
             s.draft = "draw me a fox";
         },
         true},
        {"server path without a solo thread",
         [](ChatState& s) {
             s.phase = WorkspacePhase::signedIn;
             s.selectedConversationSource = ConversationSource::velmora;
             s.selectedVelmoraReplyPath = VelmoraReplyPath::velmoraTolva;
         },
         false},
        {"server path with a solo thread",
         [](ChatState& s) {
             s.phase = WorkspacePhase::signedIn;
             s.selectedConversationSource = ConversationSource::velmora;
             s.selectedVelmoraReplyPath = VelmoraReplyPath::velmoraTolva;
             s.hasSoloThread = true;
             s.localModelStatus = LocalModelStatus::notInstalled(LocalModelDescriptor::qwen3_0_6B());
         },
         true},
        {"velmora lane on the local path",
         [](ChatState& s) { s.selectedConversationSource = ConversationSource::velmora; }, true},
    };
    for (const auto& c : cases) {
        auto s = f.state();
        c.change(s);
        EXPECT_EQ(canSendMessages(s), c.canSend) << c.name;
    }
}

TEST(TurnRules, WhySendingIsDisabled) {
    Fixture f;
    const auto qwen = LocalModelDescriptor::qwen3_0_6B();
    const struct {
        std::function<void(ChatState&)> change;
        std::string text;
    } cases[] = {
        {[](ChatState& s) {
             s.peopleConversationName = "Ana";
             s.selectedConversationSource = ConversationSource::chatGPT;
         },
         "This People draft stays private. Return to Private Tolva to edit or send it."},
        {[&](ChatState& s) {
             s.localModelStatus = LocalModelStatus::unsupported(qwen, std::nullopt);
             s.selectedConversationSource = ConversationSource::velmora;
             s.selectedVelmoraReplyPath = VelmoraReplyPath::velmoraTolva;
         },
         qwen.displayName + " cannot run with this computer's runtime. Switch to " +
             LocalModelDescriptor::gemma3nE2B().displayName + ", " + qwen.displayName + ", " +
             LocalModelDescriptor::gemma31B().displayName + "."},
        {[](ChatState& s) {
             s.selectedConversationSource = ConversationSource::velmora;
             s.selectedVelmoraReplyPath = VelmoraReplyPath::velmoraTolva;
         },
         "Tolva needs an existing synced Velmora thread before it can reply."},
        {[](ChatState& s) {
             s.selectedConversationSource = ConversationSource::velmora;
             s.selectedVelmoraReplyPath = VelmoraReplyPath::velmoraTolva;
             s.hasSoloThread = true;
         },
         "Reply sending is unavailable right now."},
        {[&](ChatState& s) { s.localModelStatus = LocalModelStatus::notInstalled(qwen); },
         "Download " + qwen.displayName + " before Private Tolva can reply locally."},
        {[&](ChatState& s) { s.localModelStatus = LocalModelStatus::installedButRuntimeUnavailable(qwen, "/m"); },
         qwen.displayName + " is installed, but Private Tolva needs the local runtime on this computer before it can answer "
                            "without sending chat upstream. Remote Tolva is still available."},
        {[](ChatState&) {}, "Private Tolva is unavailable right now."},
    };
    for (const auto& c : cases) {
        auto s = f.state();
        c.change(s);
        EXPECT_EQ(disabledSendMessage(s), c.text);
    }
}

TEST(TurnRules, ProviderLabels) {
    Fixture f;
    auto s = f.state();
    EXPECT_EQ(defaultProviderLabel(s), "Tolva \xE2\x80\xA2 Private local");
    EXPECT_EQ(decorateProviderLabel(s, "x local \xE2\x80\xA2 Mac CPU"), "Tolva \xE2\x80\xA2 Private local");
    s.selectedConversationSource = ConversationSource::velmora;
    EXPECT_EQ(decorateProviderLabel(s, localProviderLabel("Qwen", "Mac CPU")),
              "Tolva \xE2\x80\xA2 Qwen local \xE2\x80\xA2 Mac CPU");
    EXPECT_EQ(decorateProviderLabel(s, "other"), "Tolva \xE2\x80\xA2 Local model");
    s.selectedVelmoraReplyPath = VelmoraReplyPath::velmoraTolva;
    EXPECT_EQ(defaultProviderLabel(s), "Velmora continuity unavailable");
    s.hasSoloThread = true;
    EXPECT_EQ(defaultProviderLabel(s), "Velmora continuity \xE2\x80\xA2 API");
    s.selectedVelmoraReplyPath = VelmoraReplyPath::localTolva;
    s.localModelStatus = LocalModelStatus::notInstalled(LocalModelDescriptor::qwen3_0_6B());
    EXPECT_EQ(defaultProviderLabel(s), "Private Tolva unavailable");
}

TEST(TurnRules, RecoverySentences) {
    auto experimental = LocalModelDescriptor::gemma4E2B();
    experimental.runtimeSupport = inference::LocalModelRuntimeSupport::experimentalOnMac("r", "n");
    const auto plain = supportedQwen();
    const struct {
        LocalFailure failure;
        const LocalModelDescriptor* descriptor;
        bool canRetry;
        std::string message;
        std::optional<std::string> detail;
    } cases[] = {
        {{true, false, "cancelled", true}, &plain, false,
         "Stopped. Your message and partial reply are still here. You can try again locally.", std::nullopt},
        {{true, false, "cancelled", false}, &plain, true,
         "Stopped. Your message is still here. Try again whenever you\xE2\x80\x99re ready.", std::nullopt},
        {{false, true, "late", false}, &plain, false,
         "Tolva couldn\xE2\x80\x99t finish on this device in time. Your message is still here, and nothing was sent "
         "to the cloud. Try again or choose a lighter model.",
         "late"},
        {{false, false, "Could not create a GPU engine", false}, &experimental, true,
         experimental.compactDisplayName() +
             " failed to start locally here. Try safer settings, switch models, or retry with Velmora.",
         "Could not create a GPU engine"},
        {{false, false, "failed to start streaming", false}, &experimental, false,
         experimental.compactDisplayName() + " failed to start locally here. Try safer settings or switch models.",
         "failed to start streaming"},
        {{false, false, "failed to start streaming", false}, &plain, true,
         "The active local model hit a problem. Reset, switch models, or retry with Velmora.",
         "failed to start streaming"},
        {{false, false, "boom", false}, &plain, false,
         "Tolva couldn\xE2\x80\x99t reply on this device. Your message is still here. Try again, or choose a lighter "
         "model.",
         "boom"},
    };
    for (const auto& c : cases) {
        const auto state = localRecoveryState(c.failure, *c.descriptor, c.canRetry);
        EXPECT_EQ(state.message, c.message);
        EXPECT_EQ(state.detail, c.detail);
        EXPECT_EQ(state.canRetryWithVelmora, c.canRetry);
    }
}

TEST(TurnRules, GreetingsAndServerLaneMessages) {
    Fixture f;
    int next = 0;
    const auto newID = [&] { return "id-" + std::to_string(++next); };
    auto s = f.state();
    auto greeting = makeFreshLocalMessage(s, f.snapshot, newID);
    EXPECT_EQ(greeting.role, records::BubbleRole::system);
    EXPECT_EQ(greeting.id, "id-1");
    EXPECT_EQ(greeting.text,
              "A little space to think things through. Start with whatever\xE2\x80\x99s on your mind\xE2\x80\x94this "
              "conversation stays on this device. No imports needed.");
    s.localModelStatus = LocalModelStatus::notInstalled(LocalModelDescriptor::qwen3_0_6B());
    EXPECT_EQ(makeFreshLocalMessage(s, f.snapshot, newID).text,
              "Choose a local model in Models, then start with whatever's on your mind. No account needed.");

    assistant::PersonalizationSnapshot rich = f.snapshot;
    rich.contextBundle.profileFacts = {{"f1", "Title", "Lives in Oslo"}};
    rich.contextBundle.standoutTraits = {{"t1", "Curious", 1, std::nullopt}, {"t2", "Kind", 1, std::nullopt},
                                         {"t3", "Bold", 1, std::nullopt}};
    rich.contextBundle.recaps.resize(1);
    EXPECT_EQ(importedContextSummary(rich),
              "Imported Velmora context includes Lives in Oslo; standout traits like Curious and Kind; recent recaps "
              "are ready for this session.");
    EXPECT_EQ(importedContextSummary(f.snapshot), "Imported Velmora context is loaded.");

    s.phase = WorkspacePhase::signedIn;
    s.selectedConversationSource = ConversationSource::velmora;
    s.localModelStatus = readyStatus();
    EXPECT_EQ(makeFreshLocalMessage(s, rich, newID).text,
              "Tolva is ready locally in Companion mode with steady memory. " + importedContextSummary(rich));

    const auto fallback = remoteVelmoraMessages(f.snapshot, newID);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].role, records::BubbleRole::system);
    rich.recentSoloThread.emplace();
    rich.recentSoloThread->messages.resize(2);
    rich.recentSoloThread->messages[0].id = "m1";
    rich.recentSoloThread->messages[0].content = "hello";
    rich.recentSoloThread->messages[1].id = "m2";
    rich.recentSoloThread->messages[1].senderType = records::MessageSender::bot;
    const auto thread = remoteVelmoraMessages(rich, newID);
    ASSERT_EQ(thread.size(), 2u);
    EXPECT_EQ(thread[0].role, records::BubbleRole::user);
    EXPECT_EQ(thread[1].role, records::BubbleRole::assistant);
}

TEST(ChatRoomStatus, LanesChipsAndWarnings) {
    Fixture f;
    auto s = f.state();
    EXPECT_EQ(activeThreadLaneTitle(s), "Private Tolva");
    EXPECT_EQ(activeThreadLaneSystemImage(s), "lock.fill");
    EXPECT_EQ(composerPlaceholder(s), "Ask privately on this computer\xE2\x80\xA6");
    const auto& qwen = s.activeDescriptor();
    EXPECT_EQ(localTolvaAvailabilityLabel(s), qwen.compactDisplayName() + " installed \xC2\xB7 check a reply");
    EXPECT_EQ(assistantWarnings(s, false), qwen.displayName + " local runtime is ready.");
    EXPECT_EQ(roomIdentityHighlights(s),
              (std::vector<std::string>{"Tolva", "Companion", "Steady memory", "Private Tolva", qwen.compactDisplayName()}));
    EXPECT_EQ(thinkingStatusHighlights(s).front(), "Companion");

    s.isSendingMessage = true;
    s.selectedConversationSource = ConversationSource::velmora;
    s.selectedVelmoraReplyPath = VelmoraReplyPath::velmoraTolva;
    s.localModelStatus = LocalModelStatus::notInstalled(qwen);
    EXPECT_EQ(composerPlaceholder(s), "Tolva is replying\xE2\x80\xA6");
    EXPECT_EQ(activeThreadLaneTitle(s), "Tolva");
    EXPECT_EQ(activeThreadLaneSubtitle(s), "Needs a Velmora solo thread");

    s.phase = WorkspacePhase::signedIn;
    s.privateMemoryAccessNotice = "Notice.";
    EXPECT_EQ(assistantWarnings(s, false),
              "Notice. Open Models to download a local model for replies on this computer. Velmora context is loaded, but "
              "sending replies still needs a local model because this account has no solo thread.");
    s.phase = WorkspacePhase::localOnly;
    EXPECT_EQ(assistantWarnings(s, false), "Notice. Open Models to download a local model for replies on this computer.");

    EXPECT_EQ(activeSignals(s, ConversationSource::velmora), (std::vector<std::string>{"Profile facts"}));
    EXPECT_EQ(activeSignals(s, ConversationSource::privateTolva), (std::vector<std::string>{"Private local thread"}));
    EXPECT_EQ(mergeWarnings(std::string(" a "), std::string(" ")), "a");
    EXPECT_EQ(mergeWarnings(std::nullopt, std::string("")), std::nullopt);
}

}  // namespace
}  // namespace velmora::app::chat
