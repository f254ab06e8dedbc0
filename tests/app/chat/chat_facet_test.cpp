#include <gtest/gtest.h>

#include <algorithm>
#include <QThreadPool>
#include <fstream>
#include <latch>
#include <map>
#include <utility>

#include "app/account/account_facet.h"
#include "app/chat/engine_preload.h"
#include "app/json_variant.h"
#include "app/models/models_facet.h"
#include "app/worker.h"
#include "chat_test_fixture.h"

namespace velmora::app::test {
namespace {

using records::BubbleRole;

// A placeholder model file: the model reads as installed; no request reaches a real runtime.
void installPlaceholderModel(const ChatHome& c) {
    std::filesystem::create_directories(c.modelFile().parent_path());
    std::ofstream(c.modelFile()) << "not a model";
}

const char* kLocalHistoryRefusal =
    "This turn used local conversation history, so Tolva will wait for an on-device model instead of sending it to "
    "Velmora.";

TEST(ChatServerLane, PostsOnlyTheUsersTextAndAppendsTheReply) {
    ChatHome c;
    c.open(true);
    ASSERT_EQ(c.model().phase(), AppModel::Phase::signedIn);
    c.chat().selectVelmoraTolvaThread();
    c.model().setDraft("What should I cook tonight?");
    ASSERT_TRUE(c.chat().canSendMessages()) << c.chat().disabledSendMessage().toStdString();
    runTask(c.chat().sendCurrentDraft());
    EXPECT_TRUE(c.model().errorMessage().isEmpty()) << c.model().errorMessage().toStdString();
    ASSERT_EQ(c.postedMessages(), 1);
    const auto request = c.server->requestsTo("/chat/threads/").front();
    EXPECT_EQ(nlohmann::json::parse(request.body), nlohmann::json({{"content", "What should I cook tonight?"}}));
    const auto& messages = c.chat().messagesValue();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].text, "What should I cook tonight?");
    EXPECT_EQ(messages.back().text, "Server says hi");
    EXPECT_EQ(messages.back().role, BubbleRole::assistant);
    EXPECT_EQ(c.model().providerLabel(), QString::fromUtf8("Velmora continuity \xE2\x80\xA2 API"));
    EXPECT_FALSE(c.model().isSendingMessage());
    EXPECT_TRUE(c.model().draft().isEmpty());
}

TEST(ChatServerLane, ProtectedContextIsRefusedAndNothingIsPosted) {
    ChatHome c;
    c.open(true);
    c.chat().selectVelmoraTolvaThread();

    // An open local conversation.
    c.model().setActiveLocalSessionID("local-1");
    c.model().setDraft("Tell me about my week");
    runTask(c.chat().sendCurrentDraft());
    EXPECT_EQ(c.model().errorMessage().toStdString(), kLocalHistoryRefusal);
    EXPECT_EQ(c.model().draft(), "Tell me about my week");

    // Retrieved documents that are third-party and world-model material.
    c.model().setActiveLocalSessionID(QString());
    vault::LocalDataVault vaultValue;
    vaultValue.ownerKey = "user-1";
    vault::LocalDataVaultSourceBackup source;
    source.id = "server-notes";
    source.kind = vault::LocalDataVaultSourceKind::memories;
    for (const auto* tag : {"third-party", "world-model"}) {
        vault::LocalDataVaultDocument d;
        d.id = tag;
        d.sourceID = "server-notes";
        d.sourceKind = vault::LocalDataVaultSourceKind::memories;
        d.title = "My week plan";
        d.body = "week plan notes";
        d.tags = {tag};
        source.documents.push_back(d);
    }
    vaultValue.sources = {source};
    c.facet().publishVault(vaultValue);
    runTask(c.chat().sendCurrentDraft());
    EXPECT_EQ(c.model().errorMessage().toStdString(),
              "This turn used private world-model context, third-party private data, so Tolva will wait for an "
              "on-device model instead of sending it to Velmora.");
    EXPECT_EQ(c.postedMessages(), 0);
    EXPECT_FALSE(c.model().isSendingMessage());
}

TEST(ChatServerLane, TheServerRetryOfAFailedPrivateTurnIsNotOfferedAndPostsNothing) {
    ChatHome c;
    installPlaceholderModel(c);
    c.open(true);
    // The velmora lane on the local path: the on-device model answers, and here it fails.
    c.chat().openLocalThread("VELMORA");
    c.model().setDraft("hello");
    ASSERT_TRUE(c.chat().canSendMessages()) << c.chat().disabledSendMessage().toStdString();
    runTask(c.chat().sendCurrentDraft());
    const auto recovery = c.chat().localRecoveryStateValue();
    ASSERT_TRUE(recovery);
    // The turn left a local conversation open, so the same check a server turn passes refuses it.
    EXPECT_FALSE(recovery->canRetryWithVelmora);
    EXPECT_EQ(recovery->message,
              "Tolva couldn\xE2\x80\x99t reply on this device. Your message is still here. Try again, or choose a "
              "lighter model.");
    runTask(c.chat().retryLastWithVelmora());
    EXPECT_EQ(c.model().errorMessage().toStdString(), kLocalHistoryRefusal);
    EXPECT_EQ(c.postedMessages(), 0);
    EXPECT_EQ(c.chat().messagesValue().back().text, "hello");  // the user's message stays
}

TEST(ChatGuards, RefusalsAndSilentGuards) {
    ChatHome c;
    c.open(false);
    // No model installed: the composer explains and nothing is added.
    const auto before = c.chat().messagesValue();
    c.model().setDraft("  \n ");
    runTask(c.chat().sendCurrentDraft());
    EXPECT_TRUE(c.model().errorMessage().isEmpty());
    c.model().setDraft("hello");
    runTask(c.chat().sendCurrentDraft());
    EXPECT_EQ(c.model().errorMessage(), c.chat().disabledSendMessage());
    EXPECT_EQ(c.chat().messagesValue(), before);
    // The pet's text goes through the same refusal; the draft is left alone.
    runTask(c.chat().sendPetMessage("hi from the pet"));
    EXPECT_EQ(c.model().draft(), "hello");
    // A People draft on another lane.
    c.chat().openLocalThread("VELMORA");
    c.model().setPeopleConversationName("Ana");
    runTask(c.chat().sendCurrentDraft());
    EXPECT_EQ(c.model().errorMessage().toStdString(),
              "This draft came from People. Return to Private Tolva to keep it on this device.");
    // No starters or lenses without a model.
    EXPECT_TRUE(c.chat().localPlaygroundStarters().isEmpty());
    EXPECT_TRUE(c.chat().localReplyLenses().isEmpty());
}

TEST(ChatSessions, ASessionSavedOnTheVelmoraLaneIsFoundThereAfterAReload) {
    ChatHome c;
    installPlaceholderModel(c);
    c.open(false);
    c.chat().openLocalThread("VELMORA");
    auto user = bubble(BubbleRole::user, "a thought on the velmora lane");
    c.facet().publishMessages({bubble(BubbleRole::system, "greeting"), user});
    c.chat().saveActiveLocalSessionIfNeeded();
    runTask(c.chat().settleSessionSaves());
    const auto saved = c.model().activeLocalSessionID();
    ASSERT_FALSE(saved.isEmpty()) << c.model().errorMessage().toStdString();

    // A restart: the sessions are read again (old lanes relabelled) and one is chosen for the lane.
    QCoro::waitFor(c.facet().loadLocalSessions());
    c.model().setActiveLocalSessionID(QString());
    c.chat().restoreLatestLocalSessionIfAvailable();
    EXPECT_EQ(c.model().activeLocalSessionID(), saved);
    ASSERT_EQ(c.chat().localSessionsValue().size(), 1u);
    EXPECT_EQ(c.chat().localSessionsValue().front().messages.back().text, "a thought on the velmora lane");
}

// A saved thread opens with its own model and that model's runtime settings, not the ones of the
// model that was active when it was chosen.
TEST(ChatSessions, ChoosingASessionLoadsItsModelsRuntimeSettings) {
    ChatHome c;
    installPlaceholderModel(c);
    c.open(false);
    auto& models = *c.model().models();
    models.setRuntimeValue("contextWindowTokens", 1536);
    const auto chosen = models.localRuntimeSettingsValue().contextWindowTokens;  // the model's step applies
    c.facet().publishMessages({bubble(BubbleRole::system, "greeting"), bubble(BubbleRole::user, "hello")});
    c.chat().saveActiveLocalSessionIfNeeded();
    runTask(c.chat().settleSessionSaves());
    const auto saved = c.model().activeLocalSessionID();
    ASSERT_FALSE(saved.isEmpty()) << c.model().errorMessage().toStdString();

    const auto& other = inference::LocalModelDescriptor::qwen3_0_6B();
    const auto otherFile = c.modelFile().parent_path().parent_path() / other.id / other.fileName;
    std::filesystem::create_directories(otherFile.parent_path());
    std::ofstream(otherFile) << "not a model";
    models.activate(QString::fromStdString(other.id));
    ASSERT_EQ(models.activeLocalModelID().toStdString(), other.id);
    ASSERT_NE(models.localRuntimeSettingsValue().contextWindowTokens, chosen);

    c.chat().selectLocalSession(saved);
    EXPECT_TRUE(waitUntil([&] { return c.chat().messagesValue().size() == 2; }));
    EXPECT_EQ(c.chat().messagesValue().back().text, "hello");
    EXPECT_EQ(models.activeLocalModelID().toStdString(), inference::LocalModelDescriptor::gemma3270M().id);
    EXPECT_EQ(models.localRuntimeSettingsValue().contextWindowTokens, chosen);
    EXPECT_EQ(c.model().localRuntimeSettings().value("contextWindowTokens").toLongLong(), chosen);
}

TEST(ChatSessions, DeletingSessionsOrHistoryRecountsTheStorage) {
    ChatHome c;
    installPlaceholderModel(c);
    c.open(false);
    // Whether a recount began since the last call; waits for it to end.
    int begun = 0;
    QObject::connect(&c.model(), &AppModel::isRefreshingLocalStorageReportChanged, &c.model(),
                     [&] { begun += c.model().isRefreshingLocalStorageReport() ? 1 : 0; });
    const auto recounts = [&] {
        waitUntil([&] { return !c.model().isRefreshingLocalStorageReport(); });
        return std::exchange(begun, 0) > 0;
    };
    recounts();
    c.facet().publishMessages({bubble(BubbleRole::system, "greeting"), bubble(BubbleRole::user, "to be deleted")});
    c.chat().saveActiveLocalSessionIfNeeded();
    runTask(c.chat().settleSessionSaves());
    const auto saved = c.model().activeLocalSessionID();
    ASSERT_FALSE(saved.isEmpty());
    recounts();
    c.chat().deleteLocalSession(saved);
    runTask(c.chat().settleSessionSaves());
    EXPECT_TRUE(waitUntil([&] { return c.chat().localSessionsValue().empty(); }));
    EXPECT_TRUE(recounts()) << "deleting a session";
    c.chat().clearLocalChatHistory();
    runTask(c.chat().settleSessionSaves());
    EXPECT_TRUE(recounts()) << "clearing the history";

    // Clearing while a thread's save is still queued: the thread leaves the screen once the files
    // are gone, and neither the save nor the list brings it back.
    c.facet().publishMessages({bubble(BubbleRole::system, "greeting"), bubble(BubbleRole::user, "cleared")});
    c.chat().saveActiveLocalSessionIfNeeded();
    c.chat().clearLocalChatHistory();
    runTask(c.chat().settleSessionSaves());
    EXPECT_TRUE(c.model().activeLocalSessionID().isEmpty());
    for (const auto& shown : c.model().messages()) EXPECT_NE(shown.toMap().value("text").toString(), "cleared");
    EXPECT_TRUE(waitUntil([&] { return c.chat().localSessionsValue().empty(); }));
    EXPECT_TRUE(c.services().localConversationStore->loadSessions(c.facet().sessionOwnerKeys().front()).empty());

    // A deletion asked while the thread's save is still queued: the save does not bring it back.
    c.facet().publishMessages({bubble(BubbleRole::system, "greeting"), bubble(BubbleRole::user, "short-lived")});
    c.chat().saveActiveLocalSessionIfNeeded();
    c.chat().deleteLocalSession(c.model().activeLocalSessionID());
    runTask(c.chat().settleSessionSaves());
    EXPECT_TRUE(waitUntil([&] { return c.chat().localSessionsValue().empty(); }));
    EXPECT_TRUE(c.services().localConversationStore->loadSessions(c.facet().sessionOwnerKeys().front()).empty());
}

// The threads file's place is taken by a folder, so it can be neither written nor deleted: a
// first save leaves the thread without an id, clearing the history leaves the screen as it was,
// and forgetting the thread's memory changes nothing its next save builds on.
TEST(ChatSessions, FailedWritesLeaveTheThreadAndTheScreenAsTheyWere) {
    ChatHome c;
    installPlaceholderModel(c);
    c.open(false);
    const auto owner = c.facet().sessionOwnerKeys().front();
    const auto file = c.services().localConversationStore->encryptedSessionsURL(owner);
    const auto block = [&] {
        std::filesystem::remove_all(file);
        std::filesystem::create_directories(file / "blocker");
    };
    const auto shownTexts = [&] {
        QStringList texts;
        for (const auto& shown : c.model().messages()) texts << shown.toMap().value("text").toString();
        return texts;
    };
    block();
    c.facet().publishMessages({bubble(BubbleRole::system, "greeting"), bubble(BubbleRole::user, "first words")});
    c.chat().saveActiveLocalSessionIfNeeded();
    runTask(c.chat().settleSessionSaves());
    EXPECT_TRUE(c.model().activeLocalSessionID().isEmpty()) << "a thread never stored has no id";
    EXPECT_FALSE(c.model().errorMessage().isEmpty());
    EXPECT_TRUE(c.chat().localSessionsValue().empty());

    std::filesystem::remove_all(file);
    c.chat().saveActiveLocalSessionIfNeeded();
    runTask(c.chat().settleSessionSaves());
    const auto saved = c.model().activeLocalSessionID();
    ASSERT_FALSE(saved.isEmpty()) << c.model().errorMessage().toStdString();
    const auto stored = c.services().localConversationStore->loadSessions(owner);
    ASSERT_EQ(stored.size(), 1u);

    // Clearing fails: the thread stays on screen, chosen and listed.
    block();
    c.model().setErrorMessage(QString());
    const auto before = shownTexts();
    c.chat().clearLocalChatHistory();
    runTask(c.chat().settleSessionSaves());
    EXPECT_FALSE(c.model().errorMessage().isEmpty());
    EXPECT_EQ(c.model().activeLocalSessionID(), saved);
    EXPECT_EQ(shownTexts(), before);
    EXPECT_EQ(c.chat().localSessionsValue().size(), 1u);

    // Forgetting fails: the next save builds on the thread as it was stored, memory and all.
    c.model().setErrorMessage(QString());
    c.chat().clearActiveLocalThreadMemory();
    runTask(c.chat().settleSessionSaves());
    EXPECT_FALSE(c.model().errorMessage().isEmpty());
    std::filesystem::remove_all(file);
    c.chat().saveActiveLocalSessionIfNeeded();
    runTask(c.chat().settleSessionSaves());
    const auto after = c.services().localConversationStore->loadSessions(owner);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front().localRecapAnchorMessageID, stored.front().localRecapAnchorMessageID) << "no forget point";
}

// Return puts the user's words on screen at once; the encrypted save follows on a worker (here held
// at the store's key) and the turn is planned after that. Once the key is given, the file holds them.
TEST(ChatSessions, TheUsersMessageIsShownBeforeItIsSavedOrPlannedAndThenStored) {
    ChatHome c;
    installPlaceholderModel(c);
    c.open(false);
    ASSERT_TRUE(c.chat().canSendMessages()) << c.chat().disabledSendMessage().toStdString();
    const auto owner = c.facet().sessionOwnerKeys().front();
    const auto& store = *c.services().localConversationStore;

    c.sessionKeys->close();
    c.model().setDraft("Remember the blue door");
    auto turn = c.chat().sendCurrentDraft();
    // No event has run yet: the bubble is published and the composer is empty.
    const auto shown = c.model().messages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.back().toMap().value("role").toString(), "user");
    EXPECT_EQ(shown.back().toMap().value("text").toString(), "Remember the blue door");
    EXPECT_TRUE(c.model().draft().isEmpty());
    EXPECT_FALSE(c.model().activeLocalSessionID().isEmpty());
    // The save is under way off the main thread, waiting for the key; nothing is written yet.
    ASSERT_TRUE(waitUntil([&] { return c.sessionKeys->waiting() > 0; }));
    EXPECT_FALSE(std::filesystem::exists(store.encryptedSessionsURL(owner)));

    c.sessionKeys->open();
    runTask(std::move(turn));
    store.forgetDecoded();
    const auto stored = store.loadSessions(owner);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, c.model().activeLocalSessionID().toStdString());
    ASSERT_FALSE(stored[0].messages.empty());
    EXPECT_TRUE(std::any_of(stored[0].messages.begin(), stored[0].messages.end(),
                            [](const auto& m) { return m.text == "Remember the blue door"; }));
    EXPECT_EQ(c.chat().localSessionsValue(), stored);
}

// The controller closed while a turn waits for its context to be built on a worker: when the
// build ends, the turn stops there and touches nothing of the closed controller.
TEST(ChatSessions, AControllerClosedWhileATurnsContextIsBuiltIsLeftAlone) {
    ChatHome c;
    installPlaceholderModel(c);
    c.open(false);
    ASSERT_TRUE(c.chat().canSendMessages()) << c.chat().disabledSendMessage().toStdString();
    // Shared, so a worker still leaving wait() after the test ends does not touch a dead latch.
    auto release = std::make_shared<std::latch>(1);
    auto* pool = workerPool();
    for (int i = 0; i < pool->maxThreadCount(); ++i) pool->start([release] { release->wait(); });
    c.model().setDraft("Remember the blue door");
    auto turn = c.chat().sendCurrentDraft();
    c.workspace.reset();
    release->count_down();
    pool->waitForDone();
    // The finished builds resume their turns here.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(turn.isReady());
}

// A program in the service's place that notes each start in a file and exits.
std::filesystem::path countingService(const ChatHome& c, const std::filesystem::path& log) {
    const auto program = c.home.folder / "counting-service" / "private-tolva-inference-service";
    std::filesystem::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\necho started >> '" << log.string() << "'\nexit 1\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

int lineCount(const std::filesystem::path& file) {
    std::ifstream in(file);
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// A lock or a sign-out while a private turn's context is gathered stops the turn: no request
// reaches the service, no reply is shown, and nothing of it is saved, in the locked workspace or
// in the guest workspace a sign-out opens.
TEST(ChatSessions, ALockOrSignOutWhileATurnIsPreparedStopsIt) {
    for (const bool signOut : {false, true}) {
        SCOPED_TRACE(signOut ? "sign-out" : "lock");
        ChatHome c;
        installPlaceholderModel(c);
        const auto starts = c.home.folder / "service-starts";
        c.serviceProgram = countingService(c, starts);
        c.open(/*signedIn=*/true);
        c.chat().enginePreload().setIdleDelay(std::chrono::hours(1));
        ASSERT_TRUE(c.chat().canSendMessages()) << c.chat().disabledSendMessage().toStdString();
        const int startsBefore = lineCount(starts);
        int sending = 0;
        QObject::connect(&c.model(), &AppModel::isSendingMessageChanged, [&] { sending += c.model().isSendingMessage(); });

        // The workers are held, so the turn is still gathering its context when the lock or the
        // sign-out comes. Shared: a worker still leaving wait() after the test must not touch a dead latch.
        auto release = std::make_shared<std::latch>(1);
        auto* pool = workerPool();
        for (int i = 0; i < pool->maxThreadCount(); ++i) pool->start([release] { release->wait(); });
        c.model().setDraft("Remember the blue door");
        auto turn = c.chat().sendCurrentDraft();
        std::optional<QCoro::Task<>> leaving;
        if (signOut) {
            leaving.emplace(c.model().account()->signOutAsync());
        } else {
            c.facet().lockPrivateWorkspace();
        }
        release->count_down();
        if (leaving) runTask(std::move(*leaving));
        runTask(std::move(turn));
        pool->waitForDone();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        runTask(c.chat().settleSessionSaves());

        EXPECT_EQ(sending, 0) << "the turn went on to ask for a reply";
        EXPECT_EQ(lineCount(starts), startsBefore) << "a request reached the service";
        for (const auto& bubble : c.model().messages())
            EXPECT_NE(bubble.toMap().value("role").toString(), "assistant") << "a reply bubble was shown";
        EXPECT_TRUE(c.model().errorMessage().isEmpty()) << c.model().errorMessage().toStdString();
        if (signOut) {
            ASSERT_EQ(c.model().phase(), AppModel::Phase::localOnly);
            const auto guest = c.facet().sessionOwnerKeys();
            ASSERT_FALSE(guest.empty());
            for (const auto& session : c.services().localConversationStore->loadSessions(guest.front()))
                for (const auto& message : session.messages)
                    EXPECT_NE(message.text, "Remember the blue door") << "the account's turn was saved for the guest";
        }
        // The next turn is not refused as busy.
        EXPECT_FALSE(c.chat().turnInProgress());
    }
}

// With three threads stored, adding to one encodes and writes that one: the file is neither
// decrypted again for the save nor for the list shown after it, and still holds all three.
TEST(ChatSessions, ASaveEncodesOnlyItsSessionAndReadsNothingBack) {
    ChatHome c;
    installPlaceholderModel(c);
    c.open(false);
    const auto owner = c.facet().sessionOwnerKeys().front();
    const auto& store = *c.services().localConversationStore;
    for (const char* text : {"first thread", "second thread", "third thread"}) {
        runTask(c.chat().startFreshConversation());
        c.facet().publishMessages({bubble(BubbleRole::system, "greeting"), bubble(BubbleRole::user, text)});
        c.chat().saveActiveLocalSessionIfNeeded();
    }
    runTask(c.chat().settleSessionSaves());
    // The threads were written within one second; dated an hour apart, the list's order is known.
    const std::map<std::string, int> hoursAgo{{"first thread", 3}, {"second thread", 2}, {"third thread", 1}};
    for (auto session : store.loadSessions(owner)) {
        session.updatedAt = records::currentDate() - std::chrono::hours(hoursAgo.at(session.messages.back().text));
        store.save(session, owner);
    }
    // A restart reads the file once.
    store.forgetDecoded();
    QCoro::waitFor(c.facet().loadLocalSessions());
    ASSERT_EQ(c.chat().localSessionsValue().size(), 3u);
    const auto before = store.activity();

    const auto oldest = c.chat().localSessionsValue().back().id;
    c.chat().selectLocalSession(QString::fromStdString(oldest));
    ASSERT_TRUE(waitUntil([&] { return c.chat().messagesValue().back().text == "first thread"; }));
    auto messages = c.chat().messagesValue();
    messages.push_back(bubble(BubbleRole::user, "more on the first"));
    c.facet().publishMessages(messages);
    c.chat().saveActiveLocalSessionIfNeeded();
    runTask(c.chat().settleSessionSaves());

    const auto after = store.activity();
    EXPECT_EQ(after.fileDecodes, before.fileDecodes);
    EXPECT_EQ(after.sessionsEncoded, before.sessionsEncoded + 1);
    const auto& shown = c.chat().localSessionsValue();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.front().id, oldest);
    EXPECT_EQ(shown.front().messages.back().text, "more on the first");
    store.forgetDecoded();
    EXPECT_EQ(store.loadSessions(owner), shown);
}

// A streamed token changes one bubble; the others are handed to the view as the very values
// published before, and every published list still matches the bubbles.
TEST(ChatSessions, PublishingReusesTheValuesOfUnchangedBubbles) {
    ChatHome c;
    c.open(false);
    auto first = bubble(BubbleRole::user, "first");
    auto second = bubble(BubbleRole::assistant, "sec");
    auto third = bubble(BubbleRole::user, "third");
    const auto matches = [&](const std::vector<records::ChatBubble>& bubbles) {
        const QVariantList published = c.model().messages();
        ASSERT_EQ(published.size(), qsizetype(bubbles.size()));
        for (size_t i = 0; i < bubbles.size(); ++i)
            EXPECT_EQ(published[qsizetype(i)], toVariant(bubbles[i].toJSON())) << i;
    };
    c.facet().publishMessages({first, second});
    matches({first, second});
    const QVariantMap before = c.model().messages().front().toMap();

    second.text = "second";
    c.facet().publishMessages({first, second, third});
    matches({first, second, third});
    EXPECT_TRUE(c.model().messages().front().toMap().isSharedWith(before));

    c.facet().publishMessages({first, third});  // a bubble taken out of the middle
    matches({first, third});
    c.facet().publishMessages({});
    matches({});
}

TEST(ChatLenses, StartersFillTheDraftAndALensLastsOneReply) {
    ChatHome c;
    installPlaceholderModel(c);
    c.open(false);
    ASSERT_EQ(c.chat().localPlaygroundStarters().size(), 8);
    c.chat().applyLocalPlaygroundStarter("honest-read");
    EXPECT_EQ(c.model().draft(), "Give me an honest read on this, warm but direct.");
    EXPECT_TRUE(c.model().activeLocalPlaygroundStarter().isValid());
    c.model().setDraft(c.model().draft() + "!");
    c.chat().reconcileLocalPlaygroundStarterDraft();
    EXPECT_FALSE(c.model().activeLocalPlaygroundStarter().isValid());

    c.chat().applyLocalReplyLens("clean-slate");
    ASSERT_TRUE(c.chat().activeLocalReplyLensValue());
    EXPECT_EQ(c.chat().consumeActiveLocalReplyLensForNextLocalReply()->id, "clean-slate");
    EXPECT_FALSE(c.chat().consumeActiveLocalReplyLensForNextLocalReply());
    c.chat().applyLocalReplyLens("not-a-lens");
    EXPECT_FALSE(c.chat().activeLocalReplyLensValue());
}

// A streamed reply changes only its own bubble: the chat's other texts are not announced again
// for it (the views would re-read them all per token); a new user message is.
TEST(ChatSettings, TheTimelineAnnouncesOnlyTheLastUserMessage) {
    ChatHome c;
    c.open(false);
    int state = 0;
    int lastUser = 0;
    QObject::connect(&c.chat(), &ChatFacet::chatStateChanged, [&] { ++state; });
    QObject::connect(&c.chat(), &ChatFacet::lastUserMessageChanged, [&] { ++lastUser; });
    const auto bubble = [](std::string id, BubbleRole role, std::string text) {
        records::ChatBubble b;
        b.id = std::move(id);
        b.role = role;
        b.text = std::move(text);
        return b;
    };
    c.model().workspace()->publishMessages({bubble("u1", BubbleRole::user, "How was the hike?")});
    EXPECT_EQ(lastUser, 1);
    EXPECT_EQ(c.chat().lastUserMessageText(), "How was the hike?");
    for (const char* partial : {"It", "It was", "It was long."}) {
        c.model().workspace()->publishMessages(
            {bubble("u1", BubbleRole::user, "How was the hike?"), bubble("a1", BubbleRole::assistant, partial)});
    }
    EXPECT_EQ(state, 0) << "a streamed reply re-announces nothing";
    EXPECT_EQ(lastUser, 1);
    c.model().setIsSendingMessage(true);
    EXPECT_GT(state, 0);
    EXPECT_EQ(lastUser, 2) << "whether it can be sent again follows the chat's state";
}

// One switch of what replies may use: published, kept across a restart, the lane's labels
// computed again, the server lane's signals following; an unknown flag changes nothing.
TEST(ChatSettings, APersonalizationSwitchIsPublishedStoredAndRelabelsTheLane) {
    ChatHome c;
    c.open(true);
    c.model().setProviderLabel("stale");
    c.model().setAssistantWarning("stale");
    int announced = 0;
    QObject::connect(&c.chat(), &ChatFacet::chatStateChanged, [&] { ++announced; });

    c.chat().setPersonalizationFlag("includeMemories", false);
    EXPECT_FALSE(c.model().personalizationSettings().value("includeMemories").toBool());
    EXPECT_TRUE(c.model().personalizationSettings().value("includeTraits").toBool());
    const auto stored = c.services().personalizationSettingsStore->load();
    EXPECT_FALSE(stored.includeMemories);
    EXPECT_TRUE(stored.includeTraits && stored.includeChatGPTTopics);
    EXPECT_NE(c.model().providerLabel(), "stale");
    EXPECT_NE(c.model().assistantWarning(), "stale");
    EXPECT_GT(announced, 0);
    EXPECT_EQ(c.chat().velmoraSignals(), c.chat().activeSignals("VELMORA"));
    EXPECT_FALSE(c.chat().velmoraSignals().contains("Memories"));

    c.chat().setPersonalizationFlag("includeMemories", true);
    EXPECT_TRUE(c.services().personalizationSettingsStore->load().includeMemories);

    c.chat().setPersonalizationFlag("includeChatGPTCustomInstructions", false);
    const auto before = c.model().personalizationSettings();
    for (const char* flag : {"includeEverything", "", "IncludeTraits"}) c.chat().setPersonalizationFlag(flag, false);
    EXPECT_EQ(c.model().personalizationSettings(), before);
    EXPECT_FALSE(c.services().personalizationSettingsStore->load().includeChatGPTCustomInstructions);
    EXPECT_TRUE(c.services().personalizationSettingsStore->load().includeTraits);
}

}  // namespace
}  // namespace velmora::app::test
