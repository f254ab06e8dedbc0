#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/chat/chat_facet.h"
#include "app/display_text.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/workspace_facet.h"
#include "app_test_fixture.h"
#include "vault/local_data_vault_operations.h"
#include "vault/local_data_vault_store.h"

namespace velmora::app::test {
namespace {

storage::LocalConversationSession session(const std::string& id, int minutesAgo) {
    storage::LocalConversationSession s;
    s.id = id;
    s.title = "Session " + id;
    s.createdAt = records::currentDate() - std::chrono::minutes(minutesAgo + 1);
    s.updatedAt = records::currentDate() - std::chrono::minutes(minutesAgo);
    records::ChatBubble bubble;
    bubble.id = id + "-m1";
    bubble.role = records::BubbleRole::user;
    bubble.text = "hello from " + id;
    s.messages.push_back(bubble);
    return s;
}

TEST(WorkspaceBootstrap, RunsOnceWhenTwoWindowsAskTogether) {
    AppTestHome home;
    FakeAccountServer server;
    home.storeTokens();
    auto workspace = home.makeWorkspace(server.baseURL());
    auto& facet = *workspace->appModel().workspace();
    // The second call starts while the first waits on the keychain and the network.
    auto first = facet.bootstrapIfNeeded(true);
    auto second = facet.bootstrapIfNeeded(true);
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(server.count("/user/me"), 1);
    EXPECT_EQ(workspace->appModel().phase(), AppModel::Phase::signedIn);
    runTask(facet.bootstrapIfNeeded(true));
    EXPECT_EQ(server.count("/user/me"), 1);
}

struct RestoreCase {
    const char* name;
    bool tokens;
    int meStatus;  // 0: the server cannot be reached
    AppModel::Phase phase;
    bool tokensKept;
    bool showsError;
};

TEST(WorkspaceRestore, OnlyARefusalDeletesTheStoredSession) {
    const RestoreCase cases[] = {
        {"no tokens", false, 200, AppModel::Phase::localOnly, false, false},
        {"tokens honoured", true, 200, AppModel::Phase::signedIn, true, false},
        {"tokens refused", true, 401, AppModel::Phase::localOnly, false, true},
        {"server error", true, 503, AppModel::Phase::localOnly, true, true},
        {"offline", true, 0, AppModel::Phase::localOnly, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppTestHome home;
        FakeAccountServer server;
        server.meStatus = c.meStatus == 0 ? 200 : c.meStatus;
        if (c.tokens) home.storeTokens();
        auto workspace = home.makeWorkspace(c.meStatus == 0 ? unreachableBaseURL() : server.baseURL());
        AppModel& model = workspace->appModel();
        runTask(model.workspace()->bootstrapIfNeeded(true));
        EXPECT_EQ(model.phase(), c.phase);
        EXPECT_EQ(home.hasTokens(), c.tokensKept);
        EXPECT_EQ(!model.errorMessage().isNull(), c.showsError) << model.errorMessage().toStdString();
        EXPECT_TRUE(model.personalization().isValid());
        EXPECT_TRUE(model.hasOpenWorkspace());
    }
}

TEST(WorkspaceRestore, LockedStartOpensTheAccountWithoutLoadingIt) {
    AppTestHome home;
    FakeAccountServer server;
    home.storeTokens();
    auto workspace = home.makeWorkspace(server.baseURL());
    AppModel& model = workspace->appModel();
    runTask(model.workspace()->bootstrapIfNeeded(false));
    EXPECT_EQ(model.phase(), AppModel::Phase::signedIn);
    EXPECT_EQ(server.count("/user/me"), 0);
    EXPECT_FALSE(model.personalization().isValid());
}

TEST(WorkspaceGuest, OpensOnModelsWithoutSessionsAndOnChatWithOne) {
    AppTestHome home;
    {
        auto workspace = home.makeWorkspace();
        AppModel& model = workspace->appModel();
        runTask(model.workspace()->bootstrapIfNeeded(true));
        EXPECT_EQ(model.phase(), AppModel::Phase::localOnly);
        EXPECT_EQ(model.selectedTab(), AppModel::SignedInTab::models);
        ASSERT_TRUE(model.workspace()->guestWorkspaceOwnerKey);
        auto deps = home.dependencies();
        deps.localConversationStore->save(session("s1", 5), *model.workspace()->guestWorkspaceOwnerKey);
    }
    auto workspace = home.makeWorkspace();
    AppModel& model = workspace->appModel();
    runTask(model.workspace()->bootstrapIfNeeded(true));
    EXPECT_EQ(model.selectedTab(), AppModel::SignedInTab::chat);
    EXPECT_EQ(model.localSessions().size(), 1);
}

TEST(WorkspaceBootstrap, EndsWithTheRuntimeSelfProbe) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    AppModel& model = workspace->appModel();
    runTask(model.workspace()->bootstrapIfNeeded(true));
    // Start-up already ran it (the process asked for no probe): a later call does nothing.
    std::ostringstream out;
    runTask(model.chat()->runDebugRuntimeProbeIfNeeded({{"TOLVA_RUNTIME_PROBE", "1"}}, out));
    EXPECT_TRUE(out.str().empty()) << out.str();
}

TEST(WorkspaceOwnerKeys, ClaimedGuestKeysStayWithoutAPersonalization) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    auto& facet = *workspace->appModel().workspace();
    ASSERT_FALSE(facet.privateState().personalization);
    facet.claimedGuestOwnerKeys = {"local-guest-1", "local-guest-2"};
    EXPECT_EQ(facet.sessionOwnerKeys(), (std::vector<std::string>{"local-guest-1", "local-guest-2"}));
}

TEST(WorkspaceLock, LockDropsAndUnlockReloadsTheGuestWorkspace) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    AppModel& model = workspace->appModel();
    auto& facet = *model.workspace();
    runTask(facet.bootstrapIfNeeded(true));
    auto deps = home.dependencies();
    deps.localConversationStore->save(session("s1", 5), *facet.guestWorkspaceOwnerKey);
    runTask(facet.reloadPrivateWorkspaceAfterUnlock());
    ASSERT_EQ(model.localSessions().size(), 1);
    model.setDraft("half a thought");
    model.setActiveLocalSessionID("s1");

    facet.lockPrivateWorkspace();
    EXPECT_EQ(model.phase(), AppModel::Phase::localOnly);
    EXPECT_TRUE(model.localSessions().isEmpty());
    EXPECT_TRUE(model.messages().isEmpty());
    EXPECT_FALSE(model.personalization().isValid());
    EXPECT_TRUE(model.draft().isEmpty());
    EXPECT_TRUE(model.activeLocalSessionID().isNull());
    EXPECT_FALSE(facet.privateWorkspaceLoadAllowed());
    EXPECT_TRUE(facet.privateState().localSessions.empty());

    runTask(facet.reloadPrivateWorkspaceAfterUnlock());
    EXPECT_EQ(model.localSessions().size(), 1);
    EXPECT_TRUE(model.personalization().isValid());
    EXPECT_TRUE(facet.privateWorkspaceLoadAllowed());
}

TEST(WorkspaceLock, UnlockOfAnAccountOfflineBringsBackItsLocalData) {
    AppTestHome home;
    FakeAccountServer server;
    home.storeTokens();
    auto workspace = home.makeWorkspace(server.baseURL());
    AppModel& model = workspace->appModel();
    auto& facet = *model.workspace();
    runTask(facet.bootstrapIfNeeded(true));
    ASSERT_EQ(model.phase(), AppModel::Phase::signedIn);
    home.dependencies().localConversationStore->save(session("s1", 5), "user-1");

    facet.lockPrivateWorkspace();
    EXPECT_TRUE(model.localSessions().isEmpty());
    server.meStatus = 503;  // the server is gone while the screen was locked
    runTask(facet.reloadPrivateWorkspaceAfterUnlock());
    EXPECT_EQ(model.phase(), AppModel::Phase::signedIn);
    EXPECT_EQ(model.localSessions().size(), 1);
    EXPECT_TRUE(model.personalization().isValid());
    EXPECT_TRUE(model.privateMemoryAccessNotice().isNull());
    EXPECT_TRUE(model.assistantWarning().startsWith("You are signed in.")) << model.assistantWarning().toStdString();
    EXPECT_TRUE(home.hasTokens());

    server.meStatus = 200;
    facet.lockPrivateWorkspace();
    runTask(facet.reloadPrivateWorkspaceAfterUnlock());
    EXPECT_EQ(model.localSessions().size(), 1);
    EXPECT_EQ(server.count("/user/me"), 3);
}

TEST(WorkspaceLock, LockWithoutAnOpenWorkspaceChangesNothing) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    AppModel& model = workspace->appModel();
    model.setDraft("kept");
    model.workspace()->lockPrivateWorkspace();
    EXPECT_EQ(model.draft(), "kept");
    EXPECT_TRUE(model.workspace()->privateWorkspaceLoadAllowed());
}

TEST(WorkspaceLock, ALockDuringTheSnapshotFetchDropsTheSnapshot) {
    AppTestHome home;
    FakeAccountServer server;
    home.storeTokens();
    auto workspace = home.makeWorkspace(server.baseURL());
    AppModel& model = workspace->appModel();
    auto& facet = *model.workspace();
    runTask(facet.bootstrapIfNeeded(true));
    facet.lockPrivateWorkspace();
    auto reload = facet.reloadPrivateWorkspaceAfterUnlock();  // waits on the fetch
    facet.lockPrivateWorkspace();                             // locked again before it returns
    runTask(std::move(reload));
    EXPECT_EQ(server.count("/user/me"), 2);
    EXPECT_FALSE(model.personalization().isValid());
    EXPECT_TRUE(model.errorMessage().isNull());
    EXPECT_EQ(model.phase(), AppModel::Phase::signedIn);
}

// The sessions are read on the writer thread: a lock while they are read publishes none of
// them, and its forgetting runs after the read, so nothing decrypted outlives it.
TEST(WorkspaceLock, ALockWhileTheSessionsAreReadLeavesThemUnshownAndForgotten) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    AppModel& model = workspace->appModel();
    auto& facet = *model.workspace();
    runTask(facet.bootstrapIfNeeded(true));
    const auto key = *facet.guestWorkspaceOwnerKey;
    const auto& store = *model.services().localConversationStore;
    store.save(session("s1", 5), key);
    store.forgetDecoded();

    auto load = facet.loadLocalSessions();
    EXPECT_TRUE(model.localSessions().isEmpty());  // the main thread only publishes what was read
    facet.lockPrivateWorkspace();
    runTask(std::move(load));
    facet.sessionWriter().waitForDone();
    EXPECT_TRUE(model.localSessions().isEmpty());
    EXPECT_TRUE(facet.privateState().localSessions.empty());
    const auto decodes = store.activity().fileDecodes;
    static_cast<void>(store.loadSessions(key));
    EXPECT_EQ(store.activity().fileDecodes, decodes + 1);

    runTask(facet.reloadPrivateWorkspaceAfterUnlock());
    EXPECT_EQ(model.localSessions().size(), 1);
}

TEST(WorkspaceSessions, ClaimedGuestSessionsAreCopiedToThePrimaryKeyOnlyWhenNewer) {
    const auto older = session("a", 30);
    const auto newer = session("a", 5);
    const auto other = session("b", 10);
    struct Case {
        const char* name;
        std::vector<storage::LocalConversationSession> given;
        std::vector<storage::LocalConversationSession> primary;
        std::vector<std::string> copied;
    };
    const Case cases[] = {
        {"missing under primary", {other}, {}, {"b"}},
        {"newer copy", {newer}, {older}, {"a"}},
        {"same time", {older}, {older}, {}},
        {"older copy", {older}, {newer}, {}},
        {"duplicate ids in a damaged store", {newer}, {older, newer}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids;
        for (const auto& s : sessionsToCopyToPrimaryOwner(c.given, c.primary)) ids.push_back(s.id);
        EXPECT_EQ(ids, c.copied);
    }
    const auto merged = mergedLocalSessions({{older, other}, {newer}});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].id, "a");
    EXPECT_EQ(merged[0].updatedAt, newer.updatedAt);
}

}  // namespace
}  // namespace velmora::app::test

namespace velmora::app::test {
namespace {

TEST(WorkspaceVaultSync, StartsInTheBackgroundOnlyForAStaleVaultWhenTheGateAllows) {
    const struct {
        const char* name;
        std::optional<int> syncedSecondsAgo;  // none: no vault stored
        bool automaticWork;
        bool syncs;
    } cases[] = {
        {"no vault", std::nullopt, true, true},
        // A minute either side of the hour: a slow start-up must not cross it.
        {"synced 59 min ago", 3540, true, false},
        {"synced 61 min ago", 3660, true, true},
        {"stale, automatic work off", 3660, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppTestHome home;
        FakeAccountServer server;
        home.storeTokens();
        home.defaults->set(AppModel::automaticWorkKey(), c.automaticWork);
        if (c.syncedSecondsAgo) {
            vault::LocalDataVault stored;
            stored.ownerKey = "user-1";
            stored.syncedAt = records::currentDate() - std::chrono::seconds(*c.syncedSecondsAgo);
            vault::LocalDataVaultStore(home.dependencies().privateKeyProvider, home.folder / "data" / "DataVaults")
                .save(stored);
        }
        auto workspace = home.makeWorkspace(server.baseURL());
        AppModel& model = workspace->appModel();
        int syncs = 0;
        model.workspace()->hooks().syncLocalDataVault = [&] { ++syncs; };
        runTask(model.workspace()->bootstrapIfNeeded(true));
        ASSERT_EQ(model.phase(), AppModel::Phase::signedIn);
        EXPECT_EQ(model.localDataVault().isValid(), c.syncedSecondsAgo.has_value());
        QCoreApplication::processEvents();
        EXPECT_EQ(syncs, c.syncs ? 1 : 0);
    }
}

}  // namespace
}  // namespace velmora::app::test

namespace velmora::app::test {
namespace {

TEST(WorkspaceWindows, EveryWindowRefreshesUpdatesButStartsTheControllerOnce) {
    AppTestHome home;
    FakeAccountServer server;
    velmora::test::LocalHTTPSServer releases([](const velmora::test::RecordedRequest&) {
        return velmora::test::Reply(200, R"({"version":"9.0","build":"900","revision":"r"})");
    });
    auto updates = UpdateSettings::builtIn();
    updates.manifestURL = releases.baseURL() + "/latest.json";
    account::AccountHTTPSettings http;
    http.certificateAuthorityFile = velmora::test::TestCertificate::shared().certificateFile;
    updates.session = std::make_shared<account::AccountHTTPSession>(http);
    Workspace workspace(home.dependencies(server.baseURL()),
                        Workspace::Desktop{home.authenticator, {}, updates});
    runTask(workspace.windowShown());  // the main window
    runTask(workspace.windowShown());  // the pet window
    EXPECT_EQ(workspace.appModel().phase(), AppModel::Phase::localOnly);
    EXPECT_EQ(releases.requests().size(), 2u);
    EXPECT_EQ(workspace.appUpdater().availability().value("state"), "available");
}

}  // namespace
}  // namespace velmora::app::test

namespace velmora::app::test {
namespace {

// A publication hands the facets the vault itself, not copies; the texts about it are worked out
// once per publication (the file's size on a worker), and the views' list of sessions leaves out
// their messages, which stay in the typed state.
TEST(WorkspacePublishing, SharesTheVaultMeasuresItsFileOnceAndListsSessionsWithoutMessages) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    AppModel& model = workspace->appModel();
    auto& facet = *model.workspace();
    QCoro::waitFor(facet.loadLocalOnlyWorkspace(true));
    const auto keys = facet.sessionOwnerKeys();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(facet.localDataVaultStorageLabel(), "0 KB stored locally");

    vault::LocalDataVault stored;
    stored.ownerKey = keys.front();
    stored.syncedAt = records::currentDate();
    vault::LocalDataVaultSourceBackup source;
    source.id = "local-source";
    source.title = "Notes";
    source.documentCount = 3;
    source.recordCount = 7;
    stored.sources.push_back(source);
    const auto& store = *model.services().localDataVaultStore;
    store.save(stored);
    facet.publishVault(stored);

    ASSERT_TRUE(model.localDataVault().isValid());
    EXPECT_EQ(model.vault()->documentTotal(), 3);
    EXPECT_EQ(facet.localDataVaultSummary(), "1 sources \u2022 3 queryable docs \u2022 7 backed-up records");
    // The space the file takes on the disk, in whole blocks, not its length.
    const auto bytes = std::filesystem::file_size(store.encryptedVaultURL(keys.front()));
    const QString label = QString::fromStdString(vault::localDataVaultStorageLabel(store.allocatedBytes(keys.front())));
    ASSERT_GE(store.allocatedBytes(keys.front()), 4096u);
    ASSERT_NE(label, fileSizeText(bytes) + " stored locally");
    ASSERT_TRUE(waitUntil([&] { return facet.localDataVaultStorageLabel() == label; }));

    // The file changes behind the facet's back: the label is not read again until the next publication.
    std::filesystem::resize_file(store.encryptedVaultURL(keys.front()), bytes + 50'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(facet.localDataVaultStorageLabel(), label);

    // The published vault is replaced while a worker still reads the old one.
    const auto held = facet.privateState().localDataVault.shared();
    facet.publishVault(std::nullopt);
    EXPECT_FALSE(model.localDataVault().isValid());
    EXPECT_FALSE(model.vault()->hasVault());
    EXPECT_EQ(held->sources.front().title, "Notes");
    EXPECT_TRUE(waitUntil([&] { return facet.localDataVaultStorageLabel() == "0 KB stored locally"; }));

    facet.publishLocalSessions({session("a", 1), session("b", 2)});
    ASSERT_EQ(model.localSessions().size(), 2);
    const QVariantMap row = model.localSessions().front().toMap();
    EXPECT_EQ(row.value("title").toString(), "Session a");
    EXPECT_FALSE(row.contains("messages"));
    EXPECT_EQ(facet.privateState().localSessions.front().messages.size(), 1);
}

}  // namespace
}  // namespace velmora::app::test
