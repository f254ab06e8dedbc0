// The vault's refresh from the account server and its clear, end to end: a signed-in
// controller over a local HTTPS account server, its stores in a private folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>
#include <sstream>

#include "app/worker.h"
#include "app/lifecontext/life_context_facet.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/workspace_facet.h"
#include "../chat/chat_test_fixture.h"
#include "../worldmodel/world_model_fixtures.h"
#include "app_test_fixture.h"
#include "lifecontext/life_context_service.h"
#include "relationships/relationship_people_store.h"
#include "storage/protected_local_data_store.h"
#include "test_support/account_server.h"
#include "vault/local_data_vault_store.h"
#include "worldmodel/personal_world_model_store.h"

namespace velmora::app::test {
namespace {

namespace fs = std::filesystem;
using velmora::test::AccountServer;
using lifecontext::LocalLifeContextService;
using lifecontext::LocalLifeContextSource;

constexpr const char* kOwner = AccountServer::kUserID;

vault::LocalDataVaultSourceBackup localSource(const std::string& id, vault::Date at) {
    vault::LocalDataVaultSourceBackup s;
    s.id = id;
    s.kind = vault::LocalDataVaultSourceKind::mail;
    s.title = "Correspondence";
    s.lastSyncedAt = at;
    s.recordCount = s.documentCount = 1;
    vault::LocalDataVaultDocument d;
    d.id = id + "-1";
    d.sourceID = id;
    d.sourceKind = s.kind;
    d.sourceTitle = s.title;
    d.title = "A letter from the harbour office";
    d.preview = d.body = "Berth change next week";
    d.updatedAt = at;
    s.documents.push_back(d);
    return s;
}

std::vector<std::string> sourceIDs(const PublishedVault& v) {
    std::vector<std::string> ids;
    if (v) {
        for (const auto& s : v->sources) ids.push_back(s.id);
    }
    return ids;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string bodies(const vault::LocalDataVault& v) {
    std::string all;
    for (const auto& d : v.documents()) all += d.body + "\n";
    return all;
}

// A signed-in account workspace whose stores live in the home's folder.
struct SyncFixture {
    AppTestHome home;
    AccountServer server;
    std::unique_ptr<Workspace> workspace;

    // A vault stored before the start, synced that long ago, with an on-device source and a
    // stale server source the sync replaces.
    void storeVault(std::chrono::seconds syncedAgo) {
        const auto at = records::currentDate() - syncedAgo;
        vault::LocalDataVaultSourceBackup stale = localSource("velmora-memories", at);
        stale.kind = vault::LocalDataVaultSourceKind::memories;
        vault::LocalDataVault stored{kOwner, at, {localSource("local-life-mail", at), stale}};
        vaultStore().save(stored);
    }
    void start(bool allowsPrivateWorkspace = true) {
        home.storeTokens();
        workspace = home.makeWorkspace(server.baseURL());
        runTask(model().workspace()->bootstrapIfNeeded(allowsPrivateWorkspace));
    }
    AppModel& model() { return workspace->appModel(); }
    VaultFacet& facet() { return *model().vault(); }
    const PublishedVault& published() { return model().workspace()->privateState().localDataVault; }
    std::shared_ptr<storage::ProtectedLocalKeyProviding> keys() { return home.dependencies().privateKeyProvider; }
    vault::LocalDataVaultStore vaultStore() { return vault::LocalDataVaultStore(keys(), home.folder / "data" / "DataVaults"); }
    void runSync(bool force = true) {
        runTask(facet().syncLocalDataVault(force));
        ASSERT_TRUE(waitUntil([&] { return !model().isSyncingLocalDataVault(); }));
    }
    qlonglong reportedDataBytes() {
        EXPECT_TRUE(waitUntil([&] { return !model().isRefreshingLocalStorageReport(); }));
        return model().localStorageReport().value("localDataBytes").toLongLong();
    }
};

TEST(VaultSync, RefreshRebuildsTheVaultFromTheAccountAndKeepsTheOnDeviceSources) {
    SyncFixture f;
    f.storeVault(std::chrono::minutes(5));
    f.start();
    ASSERT_EQ(f.model().phase(), AppModel::Phase::signedIn);
    ASSERT_TRUE(f.published());
    const auto before = f.published()->syncedAt;
    const auto bytesBefore = f.reportedDataBytes();

    // Synced five minutes ago: only a forced sync goes to the server.
    runTask(f.facet().syncLocalDataVault(false));
    EXPECT_FALSE(f.model().isSyncingLocalDataVault());
    EXPECT_EQ(f.server.vaultFetches(), 0);

    f.server.holdVaultFetch();
    f.facet().syncVault(true);
    EXPECT_TRUE(f.model().isSyncingLocalDataVault()) << "the flag rises with the press";
    ASSERT_TRUE(waitUntil([&] { return f.server.vaultFetchWaiting(); }));
    // A press while it runs is absorbed by the sync's own guard.
    f.facet().syncVault(true);
    EXPECT_EQ(f.model().workspace()->localDataVaultSyncLabel().left(12), "Last synced ");
    f.server.releaseVaultFetch();
    ASSERT_TRUE(waitUntil([&] { return !f.model().isSyncingLocalDataVault(); }));
    EXPECT_EQ(f.server.vaultFetches(), 1);
    EXPECT_EQ(f.server.count("/chat/memories?page=1&limit=120"), 1);
    EXPECT_EQ(f.server.count("/chat/threads/solo-1/messages?limit=60"), 1);
    EXPECT_EQ(f.server.count("/chat/threads/plans-2/messages?limit=60"), 1);

    ASSERT_TRUE(f.published());
    EXPECT_GT(f.published()->syncedAt, before);
    const auto ids = sourceIDs(f.published());
    for (const char* id : {"velmora-profile", "velmora-traits", "local-tolva-read", "velmora-memories",
                           "velmora-threads", "connected-photos", "local-life-mail"}) {
        EXPECT_TRUE(contains(ids, id)) << id;
    }
    const std::string text = bodies(*f.published());
    EXPECT_NE(text.find(AccountServer::kMemory), std::string::npos);
    // The stale server source was replaced; the on-device one kept its text.
    EXPECT_EQ(f.published()->source("velmora-memories")->documents.size(), 2u);
    EXPECT_EQ(f.published()->source("local-life-mail")->documents.front().body, "Berth change next week");
    // The threads read oldest message first.
    EXPECT_NE(text.find(std::string("User: ") + AccountServer::kThreadMessage + "\nTolva: Of course."), std::string::npos);
    EXPECT_EQ(f.model().errorMessage(), QString());

    // Stored encrypted, as published; the storage report and the texts follow.
    const auto stored = f.vaultStore().load(kOwner);
    ASSERT_TRUE(stored);
    EXPECT_EQ(sourceIDs(stored), ids);
    std::ifstream raw(f.vaultStore().encryptedVaultURL(kOwner));
    const std::string sealed((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sealed.find(AccountServer::kMemory), std::string::npos);
    EXPECT_GT(f.reportedDataBytes(), bytesBefore);
    EXPECT_TRUE(f.facet().hasVault());
    EXPECT_TRUE(f.model().workspace()->localDataVaultSummary().startsWith(QString("%1 sources ").arg(ids.size())));
    EXPECT_TRUE(waitUntil([&] { return f.model().personalWorldModel().isValid(); }))
        << "the world model is rebuilt over the new vault";
    EXPECT_EQ(f.model().personalization().toMap().value("displayName").toString(), AccountServer::kDisplayName);
}

TEST(VaultSync, AFailedFetchIsToldOnlyWhenThereIsNoVaultToFallBackOn) {
    for (const bool hasVault : {false, true}) {
        SCOPED_TRACE(hasVault ? "vault loaded" : "no vault");
        SyncFixture f;
        if (hasVault) f.storeVault(std::chrono::minutes(5));
        f.start();
        f.server.vaultStatus = 503;
        f.runSync();
        EXPECT_EQ(f.server.vaultFetches(), 1);
        EXPECT_EQ(f.model().errorMessage().isEmpty(), hasVault);
        EXPECT_EQ(f.published().has_value(), hasVault);
        EXPECT_EQ(fs::exists(f.vaultStore().encryptedVaultURL(kOwner)), hasVault);
        if (hasVault) {
            EXPECT_EQ(sourceIDs(f.published()), (std::vector<std::string>{"local-life-mail", "velmora-memories"}));
        }
    }
}

TEST(VaultSync, ARestoredSessionWithAVaultOlderThanAnHourSyncsInTheBackground) {
    for (const int minutes : {61, 5}) {
        SCOPED_TRACE(minutes);
        SyncFixture f;
        f.home.defaults->set(AppModel::automaticWorkKey(), true);
        f.storeVault(std::chrono::minutes(minutes));
        f.start();
        // The load does not wait for the sync; it starts on the next turn of the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.model().isSyncingLocalDataVault(), minutes > 60);
        ASSERT_TRUE(waitUntil([&] { return !f.model().isSyncingLocalDataVault(); }));
        EXPECT_EQ(f.server.vaultFetches(), minutes > 60 ? 1 : 0);
        EXPECT_EQ(contains(sourceIDs(f.published()), "connected-photos"), minutes > 60);
    }
}

TEST(VaultSync, NothingStartsOutsideAnOpenAccountWorkspace) {
    struct Case {
        const char* name;
        std::function<void(SyncFixture&)> arrange;
    };
    const std::vector<Case> cases = {
        {"guest", [](SyncFixture& f) {
             f.workspace = f.home.makeWorkspace(f.server.baseURL());
             runTask(f.model().workspace()->bootstrapIfNeeded(true));
             ASSERT_EQ(f.model().phase(), AppModel::Phase::localOnly);
         }},
        // Signed in but locked: no private data, so no owner key either.
        {"locked at start", [](SyncFixture& f) { f.start(false); }},
        {"locked later", [](SyncFixture& f) {
             f.start();
             f.model().workspace()->lockPrivateWorkspace();
         }},
        {"private memory unreadable", [](SyncFixture& f) {
             f.start();
             f.model().workspace()->surfacePrivateMemoryAccessFailure(false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncFixture f;
        c.arrange(f);
        runTask(f.facet().syncLocalDataVault(true));
        EXPECT_FALSE(f.model().isSyncingLocalDataVault());
        EXPECT_EQ(f.server.vaultFetches(), 0);
        EXPECT_FALSE(f.published());
    }
}

TEST(VaultSync, ALockDuringTheFetchDropsTheResultUnwritten) {
    SyncFixture f;
    f.start();
    f.server.holdVaultFetch();
    f.facet().syncVault(true);
    ASSERT_TRUE(waitUntil([&] { return f.server.vaultFetchWaiting(); }));
    f.model().workspace()->lockPrivateWorkspace();
    EXPECT_FALSE(f.model().isSyncingLocalDataVault());
    f.server.releaseVaultFetch();
    velmora::app::workerPool()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.published());
    EXPECT_FALSE(fs::exists(f.vaultStore().encryptedVaultURL(kOwner)));
}

// A belief corrected while a sync writes the vault: the world model the sync rebuilds is merged
// into the model as the correction left it, so the verdict stays, on screen and on disk, beside
// the evidence the sync brought.
TEST(VaultSync, AVerdictDuringASyncIsKept) {
    SyncFixture f;
    auto world = worldmodel::PersonalWorldModel::empty(kOwner, records::currentDate());
    world.beliefs.push_back(selfBelief("b1", "Likes harbour walks"));
    worldmodel::PersonalWorldModelStore(f.home.folder / "data", f.keys()).save(world);
    f.home.storeTokens();
    auto d = f.home.dependencies(f.server.baseURL());
    auto keys = std::make_shared<GatedKeys>(d.privateKeyProvider);
    d.privateKeyProvider = keys;
    f.workspace = std::make_unique<Workspace>(std::move(d), Workspace::Desktop{f.home.authenticator, [](const std::string&) {}});
    runTask(f.model().workspace()->bootstrapIfNeeded(true));
    ASSERT_TRUE(f.model().workspace()->privateState().personalWorldModel);

    const auto verdictOf = [](const worldmodel::PersonalWorldModel* m) -> std::optional<worldmodel::PersonalBeliefUserVerdict> {
        for (const auto& b : m ? m->beliefs : std::vector<worldmodel::PersonalBelief>{})
            if (b.id == "b1") return b.userVerdict;
        return std::nullopt;
    };
    const auto hasSyncedEvidence = [](const worldmodel::PersonalWorldModel* m) {
        return m && std::any_of(m->evidence.begin(), m->evidence.end(),
                                [](const auto& e) { return e.sourceID == "velmora-memories"; });
    };
    keys->close();
    f.facet().syncVault(true);
    // The fetch is done and the sync's write waits for the key.
    ASSERT_TRUE(waitUntil([&] { return keys->waiting() > 0; }));
    keys->open();
    // The write ends on its worker; the sync takes its result on the main thread after the click.
    velmora::app::workerPool()->waitForDone();
    f.model().worldModel()->applyPersonalBeliefVerdict(QStringLiteral("accurate"), QStringLiteral("b1"));
    ASSERT_TRUE(waitUntil([&] { return !f.model().isSyncingLocalDataVault(); }));
    const auto published = [&] { return f.model().workspace()->privateState().personalWorldModel.get(); };
    EXPECT_TRUE(waitUntil(
        [&] { return verdictOf(published()) == worldmodel::PersonalBeliefUserVerdict::accurate && hasSyncedEvidence(published()); },
        5000))
        << "the verdict or the sync's evidence is missing from the published model";
    const auto stored = f.model().services().personalWorldModelStore->load(kOwner);
    ASSERT_TRUE(stored);
    EXPECT_EQ(verdictOf(&*stored), worldmodel::PersonalBeliefUserVerdict::accurate);
    EXPECT_TRUE(hasSyncedEvidence(&*stored));
    EXPECT_TRUE(f.model().privateMemoryAccessNotice().isNull());
}

// Every file under root, with its bytes.
std::vector<std::pair<fs::path, std::string>> filesUnder(const fs::path& root) {
    std::vector<std::pair<fs::path, std::string>> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files.emplace_back(it->path(), bytes.str());
    }
    return files;
}

// A signed-in owner with everything the clear removes: a synced vault, saved people, a world
// model, an activity ledger, life-context switches, and the leftovers of interrupted writes.
struct ClearFixture : SyncFixture {
    ClearFixture() {
        start();
        runSync();
        relationships::RelationshipPeopleStore people(keys(), home.folder / "data");
        relationships::RelationshipPerson ann;
        ann.id = "p1";
        ann.name = "Maren";
        people.save({ann}, kOwner);
        std::ofstream(vaultStore().directory() / ("." + vaultStore().encryptedVaultURL(kOwner).filename().string() +
                                                  ".tmp-abc123"))
            << "half a write";
        std::ofstream(vaultStore().legacyVaultURL(kOwner)) << R"({"ownerKey":"user-1"})";
        services().activityTracker->saveLedger({}, kOwner);
        for (const auto source : lifecontext::kAllLifeContextSources) {
            home.defaults->set(LocalLifeContextService::enabledKey(source, kOwner), true);
            home.defaults->set(LocalLifeContextService::permissionDeniedKey(source, kOwner), true);
        }
        model().setRelationshipVisionMessage("Read two photos of Maren.");
    }
    AppServices& services() { return model().services(); }
    // Files of the owner's private data, or holding the account's words in the clear, in the
    // data, cache and runtime folders.
    std::vector<std::string> traces() {
        const std::string component = storage::ProtectedLocalDataStore::ownerComponent(kOwner);
        std::vector<std::string> found;
        for (const char* folder : {"data", "cache", "runtime"}) {
            for (const auto& [path, bytes] : filesUnder(home.folder / folder)) {
                // The chat history is not the vault's; "Clear chats" removes it.
                if (path.parent_path().filename() == "LocalSessions") continue;
                const std::string name = path.filename().string();
                const bool owners = name.find(component) != std::string::npos || name.find("-user-1.") != std::string::npos;
                const bool words = bytes.find(AccountServer::kMemory) != std::string::npos ||
                                   bytes.find("Maren") != std::string::npos;
                if (owners || words) found.push_back(path.string());
            }
        }
        return found;
    }
};

TEST(VaultClear, RemovesEveryTraceOfTheVaultAndRecountsTheStorage) {
    ClearFixture f;
    ASSERT_TRUE(f.published());
    ASSERT_TRUE(f.model().personalWorldModel().isValid());
    ASSERT_GE(f.traces().size(), 5u) << "vault, its legacy and temporary files, people, world model, ledger";
    const auto bytesBefore = f.reportedDataBytes();
    ASSERT_GT(bytesBefore, 0);

    runTask(f.facet().clearLocalDataVault());
    EXPECT_EQ(f.traces(), std::vector<std::string>{});
    EXPECT_FALSE(f.published());
    EXPECT_FALSE(f.model().localDataVault().isValid());
    EXPECT_FALSE(f.facet().hasVault());
    EXPECT_EQ(f.model().relationshipPeople(), QVariantList{});
    EXPECT_FALSE(f.model().personalWorldModel().isValid());
    EXPECT_EQ(f.model().relationshipVisionMessage(), QString());
    EXPECT_EQ(f.model().errorMessage(), QString());
    for (const auto source : lifecontext::kAllLifeContextSources) {
        EXPECT_EQ(f.home.defaults->boolean(LocalLifeContextService::enabledKey(source, kOwner)), false);
        EXPECT_EQ(f.home.defaults->boolean(LocalLifeContextService::permissionDeniedKey(source, kOwner)), false);
    }
    EXPECT_EQ(f.model().workspace()->localDataVaultSummary().left(24), "No on-device backup yet.");
    EXPECT_EQ(f.reportedDataBytes(), 0);
    EXPECT_NE(f.model().lifeContext()->lifeContextAccessState(LocalLifeContextSource::calendar).kind,
              lifecontext::LocalLifeContextAccessState::Kind::connected);

    // A new sync fills it again from the account.
    f.runSync();
    EXPECT_TRUE(contains(sourceIDs(f.published()), "velmora-memories"));
}

TEST(VaultClear, AClearDuringASyncWinsOverTheSyncsWrite) {
    ClearFixture f;
    f.server.holdVaultFetch();
    f.facet().syncVault(true);
    ASSERT_TRUE(waitUntil([&] { return f.server.vaultFetchWaiting(); }));
    runTask(f.facet().clearLocalDataVault());
    EXPECT_FALSE(f.model().isSyncingLocalDataVault());
    f.server.releaseVaultFetch();
    velmora::app::workerPool()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.published());
    EXPECT_EQ(f.traces(), std::vector<std::string>{});
}

TEST(VaultClear, AFailedDeletionStopsThereAndLeavesWhatIsShown) {
    ClearFixture f;
    // The people file cannot be removed: something else sits in its place.
    const auto peopleFile = relationships::RelationshipPeopleStore(f.keys(), f.home.folder / "data").encryptedPeopleURL(kOwner);
    fs::remove(peopleFile);
    fs::create_directories(peopleFile / "inside");
    const auto worldFile = worldmodel::PersonalWorldModelStore(f.home.folder / "data", f.keys()).encryptedURL(kOwner);
    ASSERT_TRUE(fs::exists(worldFile));

    runTask(f.facet().clearLocalDataVault());
    EXPECT_FALSE(f.model().errorMessage().isEmpty());
    EXPECT_FALSE(fs::exists(f.vaultStore().encryptedVaultURL(kOwner))) << "deleted before the failure: stays deleted";
    EXPECT_TRUE(fs::exists(worldFile)) << "after the failure: untouched";
    EXPECT_TRUE(f.published()) << "what is shown stays";
    EXPECT_EQ(f.model().relationshipVisionMessage(), "Read two photos of Maren.");
}

TEST(VaultClear, AGuestClearsOnlyTheGuestsOwnFiles) {
    SyncFixture f;
    f.storeVault(std::chrono::minutes(5));  // the account's, from an earlier sign-in
    f.workspace = f.home.makeWorkspace(f.server.baseURL());
    runTask(f.model().workspace()->bootstrapIfNeeded(true));
    ASSERT_EQ(f.model().phase(), AppModel::Phase::localOnly);
    const auto keys = f.model().workspace()->sessionOwnerKeys();
    ASSERT_EQ(keys.size(), 1u);
    relationships::RelationshipPeopleStore people(f.keys(), f.home.folder / "data");
    relationships::RelationshipPerson maren;
    maren.id = "p1";
    maren.name = "Maren";
    people.save({maren}, keys.front());

    runTask(f.facet().clearLocalDataVault());
    EXPECT_FALSE(fs::exists(people.encryptedPeopleURL(keys.front())));
    EXPECT_TRUE(fs::exists(f.vaultStore().encryptedVaultURL(kOwner))) << "the account's vault is not the guest's";
    EXPECT_EQ(f.model().errorMessage(), QString());
}

TEST(VaultClear, WithoutAnOwnerKeyNothingIsTouched) {
    SyncFixture f;
    f.storeVault(std::chrono::minutes(5));
    f.start(false);  // signed in, locked: no owner key
    ASSERT_TRUE(f.model().workspace()->sessionOwnerKeys().empty());
    runTask(f.facet().clearLocalDataVault());
    EXPECT_TRUE(fs::exists(f.vaultStore().encryptedVaultURL(kOwner)));
    EXPECT_EQ(f.model().errorMessage(), QString());
}

}  // namespace
}  // namespace velmora::app::test
