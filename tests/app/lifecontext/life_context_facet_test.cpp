// The life-context facet over the real service: sources read from a fixture home land in the
// owner's vault; one operation at a time; the lock and sign-out cancel work and stop the
// activity tracker, which the vault load starts again.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <set>

#include "app/worker.h"
#include "app/account/account_facet.h"
#include "app/lifecontext/life_context_facet.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/workspace_facet.h"
#include "../../vault/export_fixtures.h"
#include "../worldmodel/world_model_fixtures.h"
#include "app_test_fixture.h"
#include "fixture_files.h"
#include "tracker_fakes.h"

namespace velmora::app::test {
namespace {

using Source = lifecontext::LocalLifeContextSource;
namespace lc = lifecontext;

// The time the sources are read at; once armed, a read stops there until released, as a slow
// read of a large calendar would.
struct ClockGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool entered = false;

    lc::Date now() {
        std::unique_lock lock(mutex);
        if (armed) {
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return !armed; });
        }
        return records::currentDate();
    }
    void arm() {
        const std::lock_guard lock(mutex);
        armed = true;
        entered = false;
    }
    bool waitEntered() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [this] { return entered; });
    }
    void release() {
        {
            const std::lock_guard lock(mutex);
            armed = false;
        }
        changed.notify_all();
    }
};

struct LifeContextFixture {
    std::shared_ptr<ClockGate> clock = std::make_shared<ClockGate>();
    AppTestHome home;
    FakeAccountServer server;
    std::shared_ptr<lc::test::FakeWindows> windows = std::make_shared<lc::test::FakeWindows>();
    std::shared_ptr<lc::test::FakeTimer> timer = std::make_shared<lc::test::FakeTimer>();
    lc::test::FixtureHome fixture;
    std::unique_ptr<Workspace> workspace;
    std::string ownerKey;  // the signed-in account's, kept across locks

    // desktop: whether the desktop tells which window is active (X11) or not (Wayland).
    explicit LifeContextFixture(bool signedIn = true, bool desktop = true) {
        fixture = lc::test::writeFixtureHome(home.folder / "home", std::chrono::system_clock::now());
        if (signedIn) home.storeTokens();
        open(desktop);
    }
    void open(bool desktop = true) {
        workspace.reset();
        auto d = home.dependencies(server.baseURL());
        if (desktop) d.activeWindowSource = [w = windows] { return std::shared_ptr<lc::ActiveWindowSource>(w); };
        d.checkpointTimer = timer;
        d.lifeContextClock = [clock = clock] { return clock->now(); };
        workspace = std::make_unique<Workspace>(std::move(d), Workspace::Desktop{home.authenticator, [](const std::string&) {}});
        runTask(model().workspace()->bootstrapIfNeeded(true));
        waitUntil([this] { return model().phase() == AppModel::Phase::localOnly || !model().lifeContextAccessStates().isEmpty(); });
        const auto keys = model().workspace()->sessionOwnerKeys();
        if (model().phase() == AppModel::Phase::signedIn && !keys.empty()) ownerKey = keys.front();
    }
    AppModel& model() { return workspace->appModel(); }
    LifeContextFacet& facet() { return *model().lifeContext(); }
    const std::string& owner() const { return ownerKey; }
    QString kind(Source source) { return facet().accessState(QString::fromUtf8(lc::rawValue(source).data())).value("kind").toString(); }
    std::set<std::string> publishedIDs() {
        std::set<std::string> ids;
        for (const auto& source : model().workspace()->privateState().localDataVault.value_or(vault::LocalDataVault{}).sources)
            ids.insert(source.id);
        return ids;
    }
    std::set<std::string> storedIDs() {
        std::set<std::string> ids;
        if (const auto stored = model().services().localDataVaultStore->load(owner()))
            for (const auto& source : stored->sources) ids.insert(source.id);
        return ids;
    }
    std::optional<std::string> tracked() { return model().services().activityTracker->activeOwnerKey(); }
    // Lets worker reads that a cancelled operation left behind finish and resume.
    void drain() {
        velmora::app::workerPool()->waitForDone();
        for (int i = 0; i < 20; ++i) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
};

TEST(LifeContextFacet, SourcesOfAFixtureHomeLandInTheVaultAndRefreshAndDisconnect) {
    LifeContextFixture f;
    ASSERT_EQ(f.model().phase(), AppModel::Phase::signedIn);
    for (const auto source : {Source::calendar, Source::reminders, Source::contacts, Source::photos, Source::mail})
        EXPECT_EQ(f.kind(source), "notConnected") << lc::rawValue(source);

    struct Case {
        Source source;
        std::string vaultID;
        std::string document;  // a title the built source holds
    };
    const std::vector<Case> cases{
        {Source::calendar, "local-life-calendar", f.fixture.calendarEvent},
        {Source::reminders, "local-life-reminders", f.fixture.reminder},
        {Source::contacts, "local-life-contacts", f.fixture.contact},
        {Source::photos, "local-photos", ""},
        {Source::mail, "local-life-mail", f.fixture.correspondent},
    };
    for (const auto& c : cases) {
        runTask(f.facet().connectLifeContextSource(c.source));
        const std::string title(lc::title(c.source));
        EXPECT_EQ(f.model().errorMessage(), QString()) << title;
        EXPECT_EQ(f.model().lifeContextMessage().toStdString(),
                  title + " is connected to Private Tolva. Nothing from this source is sent to remote Tolva.");
        EXPECT_TRUE(f.model().activeLifeContextOperation().isNull());
        EXPECT_EQ(f.kind(c.source), "connected") << title;
        const auto stored = f.facet().lifeContextVaultSource(c.source);
        ASSERT_TRUE(stored) << title;
        EXPECT_EQ(stored->id, c.vaultID);
        if (!c.document.empty()) {
            bool found = false;
            for (const auto& document : stored->documents) found = found || document.title == c.document;
            EXPECT_TRUE(found) << title << " lacks " << c.document;
        }
        EXPECT_EQ(f.facet().lifeContextVaultSummaries().value(QString::fromUtf8(lc::rawValue(c.source).data())).toString(),
                  QString::fromStdString(stored->summary));
    }
    const std::set<std::string> all{"local-life-calendar", "local-life-reminders", "local-life-contacts", "local-photos",
                                    "local-life-mail"};
    EXPECT_EQ(f.publishedIDs(), all);
    EXPECT_EQ(f.storedIDs(), all);
    // The profile's one library of sources lists them as sources of this computer; nothing is
    // linked on the account, so every provider can still be added.
    QVariantMap calendarRow;
    for (const auto& row : f.facet().unifiedDataSources())
        if (row.toMap().value("id") == "local:calendar") calendarRow = row.toMap();
    EXPECT_EQ(calendarRow.value("title"), "Calendar rhythm");
    EXPECT_EQ(calendarRow.value("locations").toStringList(), QStringList{"onThisDevice"});
    EXPECT_EQ(f.facet().availableToAddSources().size(), 11);
    EXPECT_EQ(f.facet().availableToAddSources().front(), "YouTube");

    // A second card in the address book shows after the refresh of the connected sources.
    lc::test::writeFile(f.home.folder / "home/.local/share/contacts/more.vcf",
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-2\r\nFN:Cleo Park\r\nEND:VCARD\r\n");
    runTask(f.facet().refreshConnectedLifeContextSources());
    EXPECT_EQ(f.facet().lifeContextVaultSource(Source::contacts)->recordCount, 2);
    EXPECT_EQ(f.model().lifeContextMessage(), "Correspondence refreshed locally.");

    runTask(f.facet().disconnectLifeContextSource(Source::contacts));
    EXPECT_EQ(f.model().lifeContextMessage(), "People was disconnected and its local copy was forgotten.");
    EXPECT_EQ(f.kind(Source::contacts), "notConnected");
    EXPECT_FALSE(f.facet().lifeContextVaultSource(Source::contacts));
    EXPECT_EQ(f.storedIDs().count("local-life-contacts"), 0u);

    // The sources stay with the owner: a new start of the program shows them again.
    f.open();
    EXPECT_EQ(f.publishedIDs().count("local-life-calendar"), 1u);
    EXPECT_EQ(f.kind(Source::calendar), "connected");
    EXPECT_EQ(f.kind(Source::contacts), "notConnected");
}

TEST(LifeContextFacet, GuardsOneOperationAtATimeAndFailures) {
    LifeContextFixture guest(/*signedIn=*/false);
    ASSERT_EQ(guest.model().phase(), AppModel::Phase::localOnly);
    runTask(guest.facet().connectLifeContextSource(Source::calendar));
    EXPECT_EQ(guest.model().errorMessage(), "Sign in before connecting a local Life Context source.");
    guest.model().setErrorMessage(QString());
    runTask(guest.facet().refreshLifeContextSource(Source::calendar));
    runTask(guest.facet().disconnectLifeContextSource(Source::calendar));
    EXPECT_EQ(guest.model().errorMessage(), QString());
    EXPECT_TRUE(guest.model().lifeContextMessage().isNull());

    LifeContextFixture f;
    // Refreshing a source that was never connected fails with the service's sentence.
    runTask(f.facet().refreshLifeContextSource(Source::contacts));
    EXPECT_EQ(f.model().errorMessage(), "Connect People before refreshing its local copy.");
    EXPECT_TRUE(f.model().lifeContextMessage().isNull());

    // While calendar connects, a second connect is ignored.
    f.facet().connectSource("calendar");
    EXPECT_EQ(f.model().activeLifeContextOperation(), "calendar");
    runTask(f.facet().connectLifeContextSource(Source::contacts));
    EXPECT_EQ(f.model().activeLifeContextOperation(), "calendar");
    ASSERT_TRUE(waitUntil([&] { return f.model().activeLifeContextOperation().isNull(); }));
    EXPECT_EQ(f.kind(Source::calendar), "connected");
    EXPECT_EQ(f.kind(Source::contacts), "notConnected");
    EXPECT_EQ(f.storedIDs(), (std::set<std::string>{"local-life-calendar"}));

    // A failed read leaves the vault as it was and sets no result message.
    f.model().setLifeContextMessage(QString());
    std::filesystem::remove_all(f.home.folder / "home/Pictures");
    runTask(f.facet().connectLifeContextSource(Source::photos));
    EXPECT_EQ(f.model().errorMessage(), "No pictures folder was found on this computer.");
    EXPECT_TRUE(f.model().lifeContextMessage().isNull());
    EXPECT_EQ(f.storedIDs(), (std::set<std::string>{"local-life-calendar"}));
    f.facet().connectSource("no-such-source");
    EXPECT_TRUE(f.model().activeLifeContextOperation().isNull());
}

TEST(LifeContextFacet, TheTrackerFollowsStartUpLockUnlockAndSignOut) {
    LifeContextFixture f;
    f.windows->front = lc::test::app("Editor", "org.editor");
    EXPECT_FALSE(f.tracked());
    runTask(f.facet().connectLifeContextSource(Source::activity));
    EXPECT_EQ(f.kind(Source::activity), "connected");
    EXPECT_EQ(f.tracked(), f.owner());
    EXPECT_TRUE(f.facet().lifeContextVaultSource(Source::activity));
    EXPECT_EQ(f.timer->interval, std::chrono::seconds(60));

    f.model().workspace()->lockPrivateWorkspace();
    EXPECT_FALSE(f.tracked());
    EXPECT_FALSE(f.timer->action);
    runTask(f.model().workspace()->reloadPrivateWorkspaceAfterUnlock());
    EXPECT_EQ(f.tracked(), f.owner());

    // The next start resumes tracking with the vault of the owner who has it on.
    f.open();
    EXPECT_EQ(f.tracked(), f.owner());

    runTask(f.model().account()->signOutAsync());
    EXPECT_FALSE(f.tracked());
    EXPECT_TRUE(f.model().lifeContextAccessStates().isEmpty());

    // Signed out, a start restores no account and leaves the tracker stopped.
    f.open();
    EXPECT_EQ(f.model().phase(), AppModel::Phase::localOnly);
    EXPECT_FALSE(f.tracked());
}

TEST(LifeContextFacet, DisconnectingActivityStopsTheTrackerAndForgetsTheLedger) {
    LifeContextFixture f;
    f.windows->front = lc::test::app("Editor", "org.editor");
    runTask(f.facet().connectLifeContextSource(Source::activity));
    const auto ledger = f.model().services().activityTracker->encryptedLedgerURL(f.owner());
    f.model().services().activityTracker->checkpoint();
    f.model().services().activityTracker->saveLedger({{"2026-03-12", "Editor", "org.editor", 90}}, f.owner());
    ASSERT_TRUE(std::filesystem::exists(ledger));
    runTask(f.facet().disconnectLifeContextSource(Source::activity));
    EXPECT_FALSE(f.tracked());
    EXPECT_FALSE(std::filesystem::exists(ledger));
    EXPECT_FALSE(f.facet().lifeContextVaultSource(Source::activity));
    EXPECT_EQ(f.model().lifeContextMessage(), "Activity rhythm was disconnected and its local copy was forgotten.");
}

TEST(LifeContextFacet, TheLockCancelsARunningReadAndNothingIsStored) {
    LifeContextFixture f;
    f.windows->front = lc::test::app("Editor", "org.editor");
    f.facet().connectSource("photos");
    EXPECT_EQ(f.model().activeLifeContextOperation(), "photos");
    f.facet().connectSource("activity");  // ignored: photos runs
    f.model().workspace()->lockPrivateWorkspace();
    EXPECT_TRUE(f.model().activeLifeContextOperation().isNull());
    f.drain();
    EXPECT_TRUE(f.model().activeLifeContextOperation().isNull());
    EXPECT_TRUE(f.model().lifeContextMessage().isNull());
    EXPECT_FALSE(f.model().localDataVault().isValid());
    EXPECT_TRUE(f.storedIDs().empty());
    EXPECT_FALSE(f.tracked());

    // An activity connect whose read finishes after the lock leaves no tracker running.
    runTask(f.model().workspace()->reloadPrivateWorkspaceAfterUnlock());
    f.facet().connectSource("activity");
    f.model().workspace()->lockPrivateWorkspace();
    f.drain();
    EXPECT_FALSE(f.tracked());
}

// "Disconnect & forget" while an export import is read: the import lands on the vault as the
// disconnect left it, and the disconnect on the vault the import left: neither is undone.
TEST(LifeContextFacet, ADisconnectDuringAnImportStaysForgotten) {
    LifeContextFixture f;
    runTask(f.facet().connectLifeContextSource(Source::contacts));
    ASSERT_EQ(f.storedIDs(), (std::set<std::string>{"local-life-contacts"}));
    const auto export_ = f.home.folder / "exports" / "conversations.json";
    lc::test::writeFile(export_, vault::test::twoConversationsJSON());
    {
        // Both wait for the vault's lock, in whichever order they take it.
        std::unique_lock held(f.model().workspace()->vaultFileWrites()->mutex);
        auto import = f.model().vault()->importExport(false, QUrl::fromLocalFile(QString::fromStdString(export_.string())));
        auto disconnect = f.facet().disconnectLifeContextSource(Source::contacts);
        waitUntil([&] { return disconnect.isReady(); }, 100);
        held.unlock();
        runTask(std::move(disconnect));
        runTask(std::move(import));
    }
    EXPECT_EQ(f.publishedIDs(), (std::set<std::string>{"local-chatgpt-export"}));
    EXPECT_EQ(f.storedIDs(), (std::set<std::string>{"local-chatgpt-export"}));
}

// Connecting, refreshing and "Disconnect & forget" each refresh the world model: after the
// disconnect no belief's explanation quotes the forgotten address book any longer.
TEST(LifeContextFacet, TheWorldModelFollowsConnectRefreshAndDisconnect) {
    LifeContextFixture f;
    runTask(f.facet().connectLifeContextSource(Source::contacts));
    ASSERT_TRUE(waitUntil([&] { return quotes(evidenceText(f.model()), f.fixture.contact); }, 5000))
        << "the connected address book is not in the world model";

    lc::test::writeFile(f.home.folder / "home/.local/share/contacts/more.vcf",
                        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-2\r\nFN:Cleo Park\r\nEND:VCARD\r\n");
    runTask(f.facet().refreshLifeContextSource(Source::contacts));
    ASSERT_TRUE(waitUntil([&] { return quotes(evidenceText(f.model()), "Cleo Park"); }, 5000))
        << "the refreshed address book is not in the world model";

    // A belief resting on the address book explains itself with it.
    addBeliefQuoting(f.model(), selfBelief("knows-cleo", "Keeps in touch with Cleo"), {"Cleo Park", f.fixture.contact});
    ASSERT_TRUE(waitUntil([&] { return quotes(beliefExplanations(f.model()), "Cleo Park"); }, 5000));

    runTask(f.facet().disconnectLifeContextSource(Source::contacts));
    EXPECT_TRUE(waitUntil([&] { return !quotes(beliefExplanations(f.model()), "Cleo Park"); }, 5000))
        << "the forgotten address book is still quoted";
    EXPECT_FALSE(quotes(evidenceText(f.model()), f.fixture.contact));
    const auto stored = f.model().services().personalWorldModelStore->load(f.owner());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(std::none_of(stored->evidence.begin(), stored->evidence.end(),
                             [](const auto& e) { return quotes(e.content, "Cleo Park"); }));
}

// "Clear local copy" while a source is being read: the read's result is written nowhere, neither
// into the files nor into the published vault, its switch ends off and its message never shows.
TEST(LifeContextFacet, AReadRacingTheClearLeavesNothingOfTheSource) {
    const struct {
        const char* name;
        Source source;
        bool connectedFirst;
    } cases[] = {{"refresh", Source::calendar, true}, {"connect", Source::reminders, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LifeContextFixture f;
        if (c.connectedFirst) runTask(f.facet().connectLifeContextSource(c.source));
        runTask(f.facet().connectLifeContextSource(Source::contacts));
        ASSERT_FALSE(f.storedIDs().empty());

        f.clock->arm();
        auto read = c.connectedFirst ? f.facet().refreshLifeContextSource(c.source)
                                     : f.facet().connectLifeContextSource(c.source);
        ASSERT_TRUE(f.clock->waitEntered());
        EXPECT_EQ(f.model().activeLifeContextOperation(), QString::fromUtf8(lc::rawValue(c.source).data()));
        auto clear = f.model().vault()->clearLocalDataVault();
        EXPECT_TRUE(f.model().activeLifeContextOperation().isNull()) << "the source stops showing as busy at once";
        f.clock->release();
        runTask(std::move(clear));
        runTask(std::move(read));
        f.drain();

        const auto vaultFile = f.model().services().localDataVaultStore->encryptedVaultURL(f.owner());
        EXPECT_FALSE(std::filesystem::exists(vaultFile)) << "the read wrote the vault back";
        EXPECT_TRUE(f.storedIDs().empty());
        EXPECT_FALSE(f.model().localDataVault().isValid());
        EXPECT_FALSE(f.facet().lifeContextVaultSource(c.source));
        EXPECT_EQ(f.kind(c.source), "notConnected");
        EXPECT_EQ(f.kind(Source::contacts), "notConnected");
        EXPECT_TRUE(f.model().lifeContextMessage().isNull()) << f.model().lifeContextMessage().toStdString();
        EXPECT_TRUE(f.model().activeLifeContextOperation().isNull());
        EXPECT_TRUE(f.model().errorMessage().isNull()) << f.model().errorMessage().toStdString();
    }
}

TEST(LifeContextFacet, WithoutAWayToKnowTheActiveWindowActivityIsUnavailable) {
    LifeContextFixture f(/*signedIn=*/true, /*desktop=*/false);
    const QVariantMap state = f.facet().accessState("activity");
    EXPECT_EQ(state.value("kind"), "unavailable");
    EXPECT_EQ(state.value("reason").toString().toStdString(), lc::kActivityUnavailableMessage);
    runTask(f.facet().connectLifeContextSource(Source::activity));
    EXPECT_EQ(f.model().errorMessage().toStdString(), lc::kActivityUnavailableMessage);
    EXPECT_FALSE(f.facet().lifeContextVaultSource(Source::activity));
    EXPECT_FALSE(f.tracked());
}

}  // namespace
}  // namespace velmora::app::test
