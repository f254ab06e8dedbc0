// The profile page pressed as a user would over the real controller: its states (guest,
// signed in, empty vault, vault with sources, consolidation review pending, import running,
// import failed), Tolva's read and the user's corrections of it, and an export
// brought in through the finder sheet, browsed, searched and forgotten.
#include <QCoroTask>
#include <QDir>
#include <QFileDialog>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

#include "../vault/export_fixtures.h"
#include "app/chat/chat_facet.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/workspace_facet.h"
#include "app/worldmodel/world_model_facet.h"
#include "records/account_payloads.h"
#include "storage/local_app_lock.h"
#include "storage/local_conversation_store.h"
#include "test_support/fake_authenticator.h"
#include "test_support/temp_folder.h"
#include "vault/local_data_vault.h"
#include "worldmodel/personal_world_model_store.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

namespace fs = std::filesystem;
using Phase = app::AppModel::Phase;
using Tab = app::AppModel::SignedInTab;


// Scrolls every flickable around the item until it is in view.
void reveal(QObject* root, const QString& name) {
    QQuickItem* target = item(root, name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    for (QQuickItem* up = target->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable")) continue;
        QQuickItem* content = up->property("contentItem").value<QQuickItem*>();
        if (!content) continue;
        const QPointF at = target->mapToItem(content, QPointF(0, target->height() / 2));
        const double maxY = std::max(0.0, up->property("contentHeight").toDouble() - up->height());
        up->setProperty("contentY", std::clamp(at.y() - up->height() / 2, 0.0, maxY));
    }
    ViewHarness::shared().settle();
}

void press(QObject* root, const QString& name) {
    reveal(root, name);
    QQuickItem* target = item(root, name);
    if (!target) return;
    click(target);
    ViewHarness::shared().settle();
}

// The user picks the file in the file dialog the chooser opened: a full dialog (places list,
// path field) starting in Downloads, not the working folder.
void chooseInDialog(const std::filesystem::path& file) {
    QFileDialog* dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).canonicalPath());
    EXPECT_NE(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
    chooseInFileDialog({QString::fromStdString(file.string())});
}

bool sheetOpen(QObject* root, const QString& name) {
    QObject* sheet = findNamed(root, name);
    return sheet && sheet->property("opened").toBool();
}

// A button of a sheet, pressed as Return or a screen reader presses it (the sheets sit in the
// window's overlay, where offscreen mouse clicks do not reach reliably).
void activate(QObject* root, const QString& name) {
    QObject* button = findNamed(root, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->property("enabled").toBool()) << name.toStdString();
    QMetaObject::invokeMethod(button, "clicked");
    ViewHarness::shared().settle();
}

void type(QObject* root, const QString& name, const QString& text) {
    QQuickItem* field = item(root, name);
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    for (QChar c : text) QTest::keyClick(field->window(), c.toLatin1());
}

std::string manyConversations(int copies) {
    std::string two = vault::test::twoConversationsJSON();
    std::string inner = two.substr(1, two.size() - 2);
    std::string json = "[" + inner;
    for (int i = 1; i < copies; ++i) json += "," + inner;
    return json + "]";
}

vault::LocalDataVaultSourceBackup makeSource(const std::string& id, vault::LocalDataVaultSourceKind kind,
                                             const std::string& title, int documents) {
    vault::LocalDataVaultSourceBackup s;
    s.id = id;
    s.kind = kind;
    s.title = title;
    s.subtitle = "Kept on this device";
    s.summary = title + " pieces Tolva can read locally.";
    s.recordCount = documents * 3;
    s.documentCount = documents;
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    for (int i = 0; i < documents; ++i) {
        vault::LocalDataVaultDocument d;
        d.id = id + "-" + std::to_string(i);
        d.sourceID = id;
        d.sourceKind = kind;
        d.sourceTitle = title;
        d.title = title + " entry " + std::to_string(i + 1);
        if (i % 2) d.subtitle = "A subtitle";
        d.preview = "A short preview of " + title + " entry " + std::to_string(i + 1) + ".";
        d.updatedAt = now - std::chrono::hours(i);
        s.documents.push_back(std::move(d));
    }
    return s;
}

vault::LocalDataVault vaultWithSources(const std::string& owner) {
    vault::LocalDataVault v;
    v.ownerKey = owner;
    v.syncedAt = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) -
                 std::chrono::minutes(5);
    auto read = makeSource("local-tolva-read", vault::LocalDataVaultSourceKind::tolvaRead, "Tolva's read", 2);
    read.interpretedTraits = std::vector<vault::LocalTolvaTrait>{{"t1", "Curious", 0.83, "Asks follow-up questions.", {}}};
    v.sources = {read, makeSource("local-life-mail", vault::LocalDataVaultSourceKind::mail, "Correspondence", 30),
                 makeSource("memories", vault::LocalDataVaultSourceKind::memories, "Memories", 3)};
    return v;
}

// A world model with beliefs to correct, two proposals parked for review and a learned line.
worldmodel::PersonalWorldModel worldWithReview(const std::string& owner) {
    using namespace worldmodel;
    const auto at = [](int day) { return Date{} + std::chrono::hours(24 * (20000 + day)); };
    auto model = PersonalWorldModel::empty(owner, at(0));
    PersonalEvidence said;
    said.id = "e1";
    said.sourceID = "chat";
    said.evidenceType = PersonalEvidenceType::userStatement;
    said.content = "I walk by the harbour before work.";
    said.ingestedAt = at(1);
    said.confidence = 0.9;
    said.provenance = {"vault-document", "record-e1"};
    model.evidence = {said};
    PersonalEntity self;
    self.id = "entity:self";
    self.type = PersonalEntityType::selfEntity;
    self.canonicalName = "Me";
    model.entities = {self};
    const auto belief = [&](std::string id, std::string claim, int day) {
        PersonalBelief b;
        b.id = std::move(id);
        b.subjectEntityID = "entity:self";
        b.predicate = "habit";
        b.claim = std::move(claim);
        b.status = PersonalBeliefStatus::supported;
        b.confidence = 0.6;
        b.evidenceForIDs = {"e1"};
        b.firstObservedAt = at(1);
        b.lastUpdatedAt = at(day);
        return b;
    };
    model.beliefs = {belief("walks", "You like early walks by the water.", 4),
                     belief("tea", "Tea is part of how you slow down.", 3),
                     belief("quiet", "You recharge in quiet places.", 2),
                     belief("city", "You are drawn to busy city weekends.", 1)};
    WorldModelMutationProposal sister;
    sister.id = "p-sister";
    sister.operation = WorldModelMutationOperation::createEpisode;
    sister.reason = "Three conversations in May mention planning the visit together.";
    sister.requiresUserConfirmation = true;
    sister.evidenceIDs = {"e1"};
    sister.confidence = 0.9;
    sister.provenance = {"local-consolidation", "living-world-model-v1", "local-runtime"};
    sister.episode = WorldModelEpisodeDraft{};
    sister.episode->id = "ep-sister";
    sister.episode->title = "Your sister's visit in May";
    sister.timestamp = at(4);
    WorldModelMutationProposal pottery = sister;
    pottery.id = "p-pottery";
    pottery.episode.reset();
    pottery.operation = WorldModelMutationOperation::createBelief;
    pottery.reason = "You mentioned pottery classes in two recent chats.";
    pottery.belief = WorldModelBeliefDraft{"b-pottery", "entity:self", "hobby", "Pottery is becoming a weekly ritual.", {}};
    model.pendingConsolidationProposals = std::vector{sister, pottery};
    model.consolidationCheckpoint = PersonalWorldModelConsolidationCheckpoint{};
    model.consolidationCheckpoint->pendingReviewCount = 2;
    model.consolidationCheckpoint->latestLearnedSummaries = {"Mornings by the water keep coming up.",
                                                              "May looks busy with family."};
    return model;
}

// HOME and the XDG folders pointed at a private folder while a test runs, so the export scans
// look only at the fixtures.
class PrivateHome {
public:
    PrivateHome() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) saved_.emplace_back(name, qgetenv(name));
        qputenv("HOME", QByteArray::fromStdString(folder_.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder_ / ".config").string()));
        fs::create_directories(folder_ / "Downloads");
    }
    ~PrivateHome() {
        for (const auto& [name, value] : saved_) qputenv(name, value);
    }
    fs::path write(const std::string& relative, const std::string& text) const {
        fs::path path = folder_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const fs::path& path() const { return folder_.path(); }

private:
    velmora::test::TempFolder folder_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

class ProfileView : public ::testing::Test {
protected:
    void SetUp() override { harness.takeWarnings(); }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    void signIn() {
        model().setPhase(Phase::signedIn);
        records::VelmoraUser user;
        user.id = "user-1";
        user.email = "ann@example.com";
        QCoro::waitFor(model().workspace()->loadSignedInFallbackState(user));
        ASSERT_FALSE(model().workspace()->sessionOwnerKeys().empty());
    }
    std::string owner() { return model().workspace()->sessionOwnerKeys().front(); }
    QQuickItem* showProfile(int width = 1180, int height = 780) {
        QVariantMap properties = home.objects();
        properties.insert("accountServerHost", "api.velmora.app");
        model().setSelectedTab(Tab::profile);
        QQuickItem* root = harness.show("Root/RootView.qml", properties, width, height);
        harness.settle();
        return root;
    }
    void openDataTools(QQuickItem* root) {
        press(root, "profile.dataTools.toggle");
        EXPECT_EQ(textOf(root, "profile.dataTools.subtitle"), "Hide the setup layer");
    }
    bool waitForListing() {
        return QTest::qWaitFor([&] { return !vaultFacet().isListing(); }, 10000);
    }
    app::AppModel& model() { return home.model(); }
    app::VaultFacet& vaultFacet() { return *home.model().vault(); }

    ViewHarness& harness = ViewHarness::shared();
    std::shared_ptr<velmora::test::FakeAuthenticator> authenticator =
        std::make_shared<velmora::test::FakeAuthenticator>();
    ViewWorkspace home{[this] {
        ViewWorkspace::Options options;
        options.authenticator = authenticator;
        return options;
    }()};
};

TEST_F(ProfileView, AGuestSeesNoProfilePage) {
    QCoro::waitFor(model().workspace()->loadLocalOnlyWorkspace(true));
    QQuickItem* root = showProfile();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(isShown(root, "profilePage"));
    harness.screenshot(root->window(), "profile-guest");
}

TEST_F(ProfileView, ConsolidationReviewPendingTakesTheUsersCorrections) {
    signIn();
    QQuickItem* root = showProfile();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(isShown(root, "profile.beliefs")) << "no world model, no card";

    const auto world = worldWithReview(owner());
    model().services().personalWorldModelStore->save(world);
    model().workspace()->publishWorldModel(world);
    QCoro::waitFor(model().worldModel()->settleWrites());  // the card's review is picked on a worker
    harness.settle();
    ASSERT_TRUE(isShown(root, "profile.beliefs"));
    EXPECT_EQ(textOf(root, "profile.beliefs.proposal.p-sister.headline"), "Your sister's visit in May");
    EXPECT_EQ(textOf(root, "profile.beliefs.proposal.p-pottery.headline"), "Pottery is becoming a weekly ritual.");
    const QStringList learned = visibleTexts(item(root, "profile.beliefs.learned"));
    EXPECT_TRUE(learned.contains("\u2022 May looks busy with family.")) << learned.join(" | ").toStdString();
    // The three newest current beliefs; the oldest waits its turn.
    EXPECT_TRUE(isShown(root, "profile.beliefs.belief.quiet"));
    EXPECT_FALSE(isShown(root, "profile.beliefs.belief.city"));

    // Why Tolva thinks so opens under the belief.
    const QString why = "profile.beliefs.belief.walks.why";
    EXPECT_FALSE(visibleTexts(item(root, why)).contains("I walk by the harbour before work."));
    press(root, why + ".toggle");
    EXPECT_TRUE(visibleTexts(item(root, why)).contains("You explicitly said"));
    EXPECT_TRUE(visibleTexts(item(root, why)).contains("I walk by the harbour before work."));
    harness.screenshot(root->window(), "profile-consolidation-review-1180");

    const auto stored = [&] { return *model().services().personalWorldModelStore->load(owner()); };
    // A correction is saved off the main thread, then shown.
    const auto correct = [&](const QString& name) {
        press(root, name);
        QCoro::waitFor(model().worldModel()->settleWrites());
        harness.settle();
    };
    const auto beliefIn = [](const worldmodel::PersonalWorldModel& m, const std::string& id) {
        const auto found = std::find_if(m.beliefs.begin(), m.beliefs.end(), [&](const auto& b) { return b.id == id; });
        return found == m.beliefs.end() ? std::optional<worldmodel::PersonalBelief>() : *found;
    };

    // Approving a parked proposal: it leaves the list, its belief is confirmed and saved.
    correct("profile.beliefs.proposal.p-pottery.accurate");
    EXPECT_EQ(textOf(root, "profile.beliefs.message"), "Tolva kept that read with your confirmation.");
    EXPECT_FALSE(isShown(root, "profile.beliefs.proposal.p-pottery"));
    ASSERT_TRUE(beliefIn(stored(), "b-pottery"));
    EXPECT_EQ(beliefIn(stored(), "b-pottery")->userVerdict, worldmodel::PersonalBeliefUserVerdict::accurate);
    EXPECT_EQ(stored().pendingConsolidationProposals->size(), 1u);

    // Forget on a proposal rejects it.
    correct("profile.beliefs.proposal.p-sister.forget");
    EXPECT_EQ(textOf(root, "profile.beliefs.message"), "Tolva updated that read with your correction.");
    EXPECT_FALSE(isShown(root, "profile.beliefs.proposal.p-sister"));
    EXPECT_TRUE(!stored().pendingConsolidationProposals || stored().pendingConsolidationProposals->empty());

    // Confirming a belief keeps it; "Not me" takes it off the card and the next one shows.
    // A "why" left open stays open through the corrections of other rows and its own.
    press(root, "profile.beliefs.belief.tea.why.toggle");
    const auto teaOpen = [&] { return findNamed(root, "profile.beliefs.belief.tea.why")->property("expanded").toBool(); };
    ASSERT_TRUE(teaOpen());
    correct("profile.beliefs.belief.tea.accurate");
    EXPECT_EQ(beliefIn(stored(), "tea")->status, worldmodel::PersonalBeliefStatus::userConfirmed);
    EXPECT_TRUE(teaOpen()) << "its own correction";
    correct("profile.beliefs.belief.walks.notMe");
    EXPECT_EQ(beliefIn(stored(), "walks")->status, worldmodel::PersonalBeliefStatus::disputed);
    EXPECT_FALSE(isShown(root, "profile.beliefs.belief.walks"));
    EXPECT_TRUE(teaOpen()) << "another row's correction";
    // Not true anymore and Forget.
    correct("profile.beliefs.belief.quiet.outdated");
    EXPECT_EQ(beliefIn(stored(), "quiet")->status, worldmodel::PersonalBeliefStatus::outdated);
    EXPECT_TRUE(isShown(root, "profile.beliefs.belief.city"));
    correct("profile.beliefs.belief.city.forget");
    EXPECT_FALSE(beliefIn(stored(), "city"));
    EXPECT_EQ(*model().workspace()->privateState().personalWorldModel, stored()) << "published as saved";
    harness.closeAll();

    // The wide window, with a fresh review.
    model().workspace()->publishWorldModel(worldWithReview(owner()));
    QCoro::waitFor(model().worldModel()->settleWrites());
    root = showProfile(1600, 1000);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(isShown(root, "profile.beliefs"));
    harness.screenshot(root->window(), "profile-consolidation-review-1600");
}

TEST_F(ProfileView, TheReadCardShowsTolvasTraitsOnceTheVaultHasARead) {
    signIn();
    QQuickItem* root = showProfile();
    ASSERT_NE(root, nullptr);
    // No vault yet: the fallback read, no chip, the refresh hint in place of the traits.
    ASSERT_TRUE(isShown(root, "profile.read"));
    EXPECT_FALSE(isShown(root, "profile.read.chip"));
    EXPECT_TRUE(textOf(root, "profile.read.text").startsWith("Tolva has not built a local read yet."));
    EXPECT_TRUE(isShown(root, "profile.read.hint"));
    EXPECT_FALSE(isShown(root, "profile.read.traits"));
    harness.closeAll();

    auto vault = vaultWithSources(owner());
    auto& read = vault.sources.front();
    read.summary = "You plan ahead and keep a few people close.";
    read.interpretedTraits = std::vector<vault::LocalTolvaTrait>{
        {"t-planner", "Planner", 0.125, "Sorts the week out on Sundays.",
         {"Calendar blocks every Sunday", "Lists in notes", "Third clue", "Fourth clue", "Fifth clue"}},
        {"t-warm", "Warm with a few", 1.0, "Keeps a small circle close.", {}},
        {"t-night", "Night owl", 0.004, "Writes late.", {"Messages after midnight"}}};
    model().workspace()->publishVault(vault);
    for (auto [width, height] : {std::pair{1180, 780}, std::pair{1600, 1000}}) {
        root = showProfile(width, height);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(textOf(root, "profile.read.chip"), "3 local traits");
        EXPECT_EQ(textOf(root, "profile.read.text"), "You plan ahead and keep a few people close.");
        EXPECT_FALSE(isShown(root, "profile.read.hint"));
        EXPECT_EQ(textOf(root, "profile.read.trait.t-planner.confidence"), "13% match");
        EXPECT_EQ(textOf(root, "profile.read.trait.t-warm.confidence"), "100% match");
        EXPECT_EQ(textOf(root, "profile.read.trait.t-night.confidence"), "0% match");
        const QStringList evidence = visibleTexts(item(root, "profile.read.trait.t-planner.evidence"));
        EXPECT_EQ(evidence, (QStringList{"Calendar blocks every Sunday", "Lists in notes"}));
        EXPECT_FALSE(isShown(root, "profile.read.trait.t-warm.evidence"));
        // The chip that shows late stands above the read, and the header's counts above the card.
        const auto top = [&](const char* name) { return item(root, name)->mapToItem(root, QPointF(0, 0)).y(); };
        const auto bottom = [&](const char* name) { return top(name) + item(root, name)->height(); };
        EXPECT_LE(bottom("profile.read.chip"), top("profile.read.text"));
        EXPECT_GT(item(root, "profile.read.chip")->width(), 0);
        EXPECT_LE(bottom("profile.addMore"), top("profile.read"));
        harness.screenshot(root->window(), QStringLiteral("profile-read-%1").arg(width));
        harness.closeAll();
    }
}

TEST_F(ProfileView, SignedInWithAnEmptyVault) {
    signIn();
    QQuickItem* root = showProfile();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(isShown(root, "profilePage"));
    EXPECT_EQ(textOf(root, "profile.chip0"), "0 apps linked");
    EXPECT_FALSE(isShown(root, "profile.chip1"));  // no vault, no highlights
    EXPECT_EQ(textOf(root, "profile.dataTools.subtitle"), "Open the setup layer only when you need it");
    EXPECT_FALSE(isShown(root, "vaultCard"));
    harness.screenshot(root->window(), "profile-signed-in");

    openDataTools(root);
    ASSERT_TRUE(isShown(root, "vaultCard"));
    EXPECT_TRUE(isShown(root, "vault.noShelf"));
    EXPECT_FALSE(isShown(root, "vault.search"));
    EXPECT_EQ(textOf(root, "vault.summary"),
              "No on-device backup yet. Sync to store your profile, memories, threads, and linked app payloads locally.");
    EXPECT_EQ(textOf(root, "chatExportCard.chip0"), "Not imported");
    EXPECT_EQ(textOf(root, "discordCard.chip0"), "Ready to find");
    EXPECT_FALSE(isShown(root, "discordCard.forget"));
    harness.screenshot(root->window(), "profile-empty-vault");

    press(root, "vault.addMore");
    EXPECT_EQ(home.openedUrls, std::vector<std::string>{"https://velmora.app/"});
    press(root, "profile.addMore");
    EXPECT_EQ(home.openedUrls, (std::vector<std::string>{"https://velmora.app/", "https://velmora.app/"}));
    press(root, "profile.dataTools.toggle");
    EXPECT_FALSE(isShown(root, "vaultCard"));

    // "Sign out" is a quiet outlined button, not the page's brand-filled one, and signs out.
    auto* signOut = item(root, "profile.signOut");
    ASSERT_NE(signOut, nullptr);
    auto* background = signOut->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    EXPECT_GT(background->property("color").value<QColor>().lightness(), 200);
    press(root, "profile.signOut");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().phase() != app::AppModel::Phase::signedIn; }, 10000));
}

TEST_F(ProfileView, TheVaultBrowserFiltersSearchesAndOpensSources) {
    signIn();
    model().workspace()->publishVault(vaultWithSources(owner()));
    for (auto [width, height] : {std::pair{1180, 780}, std::pair{1366, 768}, std::pair{1600, 1000}}) {
        QQuickItem* root = showProfile(width, height);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(textOf(root, "profile.chip1"), "35 local docs");
        openDataTools(root);
        ASSERT_TRUE(waitForListing());
        harness.settle();
        EXPECT_EQ(textOf(root, "vault.listing.heading"), "Recent vault items");
        EXPECT_TRUE(findNamed(root, "vault.filter.all")->property("selected").toBool());

        // Picking a source lists its newest, capped, with the count line.
        press(root, "vault.filter.local-life-mail");
        ASSERT_TRUE(waitForListing());
        harness.settle();
        EXPECT_EQ(vaultFacet().selectedSourceID(), "local-life-mail");
        EXPECT_EQ(textOf(root, "vault.listing.heading"), "Browse Correspondence");
        EXPECT_EQ(textOf(root, "vault.listing.showing"),
                  "Showing 24 of 30 docs from this source. Search this source to inspect the rest.");
        EXPECT_TRUE(isShown(root, "vault.document.local-life-mail-0"));

        // Typing searches the whole vault as it goes; clearing goes back to the pick.
        type(root, "vault.search", "Memories entry 2");
        ASSERT_TRUE(waitForListing());
        harness.settle();
        EXPECT_EQ(vaultFacet().searchText(), "Memories entry 2");
        EXPECT_EQ(textOf(root, "vault.listing.heading"), "Search results");
        EXPECT_TRUE(isShown(root, "vault.document.memories-1"));
        EXPECT_FALSE(isShown(root, "vault.listing.showing"));
        harness.screenshot(root->window(), QStringLiteral("profile-vault-search-%1").arg(width));
        press(root, "vault.search.clear");
        ASSERT_TRUE(waitForListing());
        harness.settle();
        EXPECT_EQ(textOf(root, "vault.listing.heading"), "Browse Correspondence");

        // A source card opens to its first four documents and the count of the rest.
        press(root, "vault.source.local-life-mail.toggle");
        const QStringList texts = visibleTexts(item(root, "vault.source.local-life-mail"));
        EXPECT_TRUE(texts.contains("+ 26 more docs in this source")) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("30 docs"));
        EXPECT_TRUE(texts.contains("90 records"));
        // Where it lives, as the location badges say it (a mail source stays on this computer).
        EXPECT_TRUE(isShown(root, "vault.source.local-life-mail.onThisDevice"));
        EXPECT_FALSE(isShown(root, "vault.source.local-life-mail.velmoraCloud"));
        harness.screenshot(root->window(), QStringLiteral("profile-vault-sources-%1").arg(width));
        // Tolva's read: the "T" tile, and its traits as trait rows with their summaries.
        press(root, "vault.source.local-tolva-read.toggle");
        EXPECT_EQ(findNamed(root, "vault.source.local-tolva-read.icon")->property("style").toMap().value("monogram"), "T");
        EXPECT_TRUE(isShown(root, "vault.source.local-tolva-read.trait.t1"));
        const QStringList trait = visibleTexts(item(root, "vault.source.local-tolva-read.trait.t1"));
        EXPECT_TRUE(trait.contains("Asks follow-up questions.")) << trait.join(" | ").toStdString();
        EXPECT_TRUE(trait.contains("83% match"));
        // A compact row, not the read card's trait card: the confidence as plain text on no chip,
        // and no evidence.
        auto* confidence = item(root, "vault.source.local-tolva-read.trait.t1.confidence");
        ASSERT_NE(confidence, nullptr);
        EXPECT_FALSE(confidence->parentItem()->inherits("QQuickRectangle"));
        EXPECT_EQ(findNamed(root, "vault.source.local-tolva-read.trait.t1.evidence"), nullptr);
        scrollIntoView(item(root, "vault.source.local-tolva-read.trait.t1"));
        harness.settle();
        harness.screenshot(root->window(), QStringLiteral("profile-vault-read-source-%1").arg(width));
        harness.closeAll();
    }
}

TEST_F(ProfileView, AnImportShowsItsProgressAndAStoppedOneItsFailure) {
    PrivateHome fixtureHome;
    signIn();
    const fs::path big = fixtureHome.write("exports/conversations.json", manyConversations(60000));
    QQuickItem* shown = showProfile();
    ASSERT_NE(shown, nullptr);
    // The sheets sit in the window's overlay, beside the page.
    QQuickItem* root = shown->window()->contentItem();
    openDataTools(root);
    press(root, "chatExportCard.find");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(root, "chatExportSheet"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isScanningLocalChatGPTFiles(); }, 10000));
    EXPECT_EQ(model().localChatGPTScanMessage(),
              "No likely ChatGPT export was found in Downloads, Desktop, or Documents. You can still choose one manually.");

    // The file chooser's answer starts the import; the sheet shows how far it is.
    activate(root, "chatExportSheet.chooseManually");
    chooseInDialog(big);
    ASSERT_TRUE(model().isImportingLocalChatGPTData());
    ASSERT_TRUE(QTest::qWaitFor([&] { return vaultFacet().importProgress() > 0; }, 10000));
    harness.settle();
    EXPECT_TRUE(isShown(root, "chatExportSheet.importing"));
    EXPECT_TRUE(textOf(root, "chatExportSheet.progressText").endsWith(" read"));
    EXPECT_FALSE(findNamed(root, "chatExportSheet.chooseManually")->property("enabled").toBool());
    EXPECT_FALSE(findNamed(root, "chatExportCard.find")->property("enabled").toBool());
    harness.screenshot(root->window(), "profile-import-running");

    activate(root, "chatExportSheet.stop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isImportingLocalChatGPTData(); }, 10000));
    harness.settle();
    EXPECT_EQ(textOf(root, "chatExportSheet.error"), "The import was stopped before it finished, so nothing was imported.");
    EXPECT_FALSE(vaultFacet().hasVault());
    EXPECT_TRUE(findNamed(root, "chatExportSheet.chooseManually")->property("enabled").toBool());
    harness.screenshot(root->window(), "profile-import-failed");
}

TEST_F(ProfileView, ExportsComeInThroughTheSheetsAndCanBeFoundAndForgotten) {
    PrivateHome fixtureHome;
    signIn();
    const fs::path chat = fixtureHome.write("exports/conversations.json", vault::test::twoConversationsJSON());
    fixtureHome.write("Downloads/package/messages/index.json", R"({"111":"Direct Message with mira#1234"})");
    fixtureHome.write("Downloads/package/messages/c111/channel.json",
                      vault::test::discordChannelJSON("111", "DM", nullptr, nullptr));
    fixtureHome.write("Downloads/package/messages/c111/messages.json",
                      R"([{"ID":5,"Timestamp":"2024-05-02 09:00:00+00:00","Contents":"see you at the harbour at 7","Attachments":""}])");
    QQuickItem* shown = showProfile();
    ASSERT_NE(shown, nullptr);
    // The sheets sit in the window's overlay, beside the page.
    QQuickItem* root = shown->window()->contentItem();
    openDataTools(root);

    // The chat export, chosen in the file chooser.
    press(root, "chatExportCard.find");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isScanningLocalChatGPTFiles(); }, 10000));
    activate(root, "chatExportSheet.chooseManually");
    chooseInDialog(chat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isImportingLocalChatGPTData(); }, 10000));
    harness.settle();
    EXPECT_TRUE(textOf(root, "chatExportSheet.confirmation").startsWith("conversations.json is indexed locally."));
    activate(root, "chatExportSheet.done");
    EXPECT_FALSE(sheetOpen(root, "chatExportSheet"));
    EXPECT_EQ(textOf(root, "chatExportCard.chip0"), "Stored locally");
    EXPECT_TRUE(isShown(root, "vault.source.local-chatgpt-export"));
    EXPECT_TRUE(isShown(root, "vault.filter.local-chatgpt-export"));

    // Found by search.
    type(root, "vault.search", "lisbon");
    ASSERT_TRUE(waitForListing());
    harness.settle();
    ASSERT_GE(vaultFacet().browsedDocuments().size(), 1);
    EXPECT_EQ(vaultFacet().browsedDocuments().front().toMap().value("title").toString(), "Lisbon trip ideas");
    EXPECT_TRUE(visibleTexts(item(root, "vault.listing")).contains("Lisbon trip ideas"));
    press(root, "vault.search.clear");

    // The message package, found in Downloads by the scan and imported from its row.
    press(root, "discordCard.find");
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(root, "discordSheet.row0"); }, 10000));
    EXPECT_TRUE(textOf(root, "discordSheet.scanMessage").endsWith("Nothing has been opened or imported yet."));
    activate(root, "discordSheet.row0.import");
    ASSERT_TRUE(QTest::qWaitFor([&] { return vaultFacet().hasLocalDiscordImport(); }, 10000));
    harness.settle();
    EXPECT_EQ(textOf(root, "discordSheet.confirmation"),
              "Your sent Discord history is indexed locally. Incoming messages, links, attachments, IDs, and account "
              "details were discarded.");
    // The finder no longer claims that nothing was imported, and the imported row says so.
    EXPECT_FALSE(isShown(root, "discordSheet.scanMessage"));
    EXPECT_EQ(textOf(root, "discordSheet.row0.import"), "Imported");
    EXPECT_FALSE(findNamed(root, "discordSheet.row0.import")->property("enabled").toBool());
    // Scan again finds it anew and offers it again.
    activate(root, "discordSheet.scanAgain");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isScanningLocalDiscordFiles(); }, 10000));
    harness.settle();
    EXPECT_TRUE(isShown(root, "discordSheet.row0"));
    EXPECT_TRUE(isShown(root, "discordSheet.scanMessage")) << "the new scan's outcome";
    harness.screenshot(root->window(), "profile-discord-imported");
    activate(root, "discordSheet.done");
    EXPECT_TRUE(isShown(root, "vault.source.local-discord"));
    harness.screenshot(root->window(), "profile-vault-imported");
    // Opened again, the sheet shows its scan's outcome beside the last import's confirmation.
    press(root, "discordCard.find");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(root, "discordSheet") && !model().isScanningLocalDiscordFiles(); }, 10000));
    harness.settle();
    EXPECT_TRUE(isShown(root, "discordSheet.scanMessage"));
    EXPECT_FALSE(textOf(root, "discordSheet.scanMessage").isEmpty());
    EXPECT_TRUE(isShown(root, "discordSheet.confirmation"));
    activate(root, "discordSheet.done");

    // Forgotten: the source leaves the vault, its file and the browser.
    press(root, "discordCard.forget");
    // The removal is written on a worker; a loaded machine may take longer than a settle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !vaultFacet().hasLocalDiscordImport(); }, 10000));
    harness.settle();
    EXPECT_FALSE(isShown(root, "vault.source.local-discord"));
    EXPECT_TRUE(isShown(root, "vault.source.local-chatgpt-export"));
    EXPECT_EQ(textOf(root, "discordCard.message"), "Discord history was removed from this computer.");
    EXPECT_EQ(textOf(root, "discordCard.chip0"), "Ready to find");
    const auto stored = model().services().localDataVaultStore->load(owner());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->source("local-discord"), nullptr);
    EXPECT_NE(stored->source("local-chatgpt-export"), nullptr);
}

TEST_F(ProfileView, TheAppLockSwitchAsksForThePasswordBeforeItLocks) {
    signIn();
    QQuickItem* root = nullptr;
    for (auto [width, height] : {std::pair{1600, 1000}, std::pair{1180, 780}}) {
        harness.closeAll();
        root = showProfile(width, height);
        ASSERT_NE(root, nullptr);
        openDataTools(root);
        ASSERT_TRUE(isShown(root, "profile.appLock"));
        EXPECT_EQ(textOf(root, "profile.appLock.title"), "Lock Tolva with your login password");
        EXPECT_EQ(textOf(root, "profile.appLock.note"),
                  "Protected files remain encrypted either way. This adds a presentation and in-memory lock for "
                  "especially private workspaces.");
        EXPECT_FALSE(findNamed(root, "profile.appLock.switch")->property("checked").toBool());
        EXPECT_TRUE(findNamed(root, "profile.appLock.switch")->property("enabled").toBool());
        EXPECT_FALSE(isShown(root, "profile.appLock.progress"));
        reveal(root, "profile.appLock");
        harness.screenshot(root->window(), QStringLiteral("profile-app-lock-%1").arg(width));
    }

    // The password is asked for first; a cancel leaves the lock off and the profile open.
    authenticator->accepts = false;
    press(root, "profile.appLock.switch");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.lock().isChangingWorkspaceLock(); }, 10000));
    harness.settle();
    EXPECT_EQ(authenticator->calls.load(), 1);
    EXPECT_FALSE(home.lock().requiresDeviceAuthentication());
    EXPECT_TRUE(home.lock().isUnlocked());
    EXPECT_TRUE(isShown(root, "profilePage"));
    EXPECT_TRUE(model().errorMessage().isEmpty());
    EXPECT_FALSE(findNamed(root, "profile.appLock.switch")->property("checked").toBool());

    // Confirmed: on, unlocked, and the workspace reloaded.
    authenticator->accepts = true;
    press(root, "profile.appLock.switch");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.lock().isChangingWorkspaceLock() && home.lock().isUnlocked(); },
                                10000));
    harness.settle();
    EXPECT_TRUE(home.lock().requiresDeviceAuthentication());
    EXPECT_TRUE(model().personalization().isValid());
    ASSERT_TRUE(isShown(root, "profilePage"));
    if (!isShown(root, "profile.appLock")) openDataTools(root);
    EXPECT_TRUE(findNamed(root, "profile.appLock.switch")->property("checked").toBool());
    EXPECT_TRUE(findNamed(root, "profile.appLock.switch")->property("enabled").toBool());

    // Switching it off asks for the password first, then stores off.
    press(root, "profile.appLock.switch");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.lock().isChangingWorkspaceLock() && home.lock().isUnlocked(); },
                                10000));
    harness.settle();
    EXPECT_EQ(authenticator->calls.load(), 3);
    EXPECT_FALSE(home.lock().requiresDeviceAuthentication());
    ASSERT_TRUE(isShown(root, "profilePage"));
    if (!isShown(root, "profile.appLock")) openDataTools(root);
    EXPECT_FALSE(findNamed(root, "profile.appLock.switch")->property("checked").toBool());
}

TEST_F(ProfileView, WithoutAWayToAskTheAppLockCanOnlyBeSwitchedOff) {
    authenticator->available = false;
    signIn();
    QQuickItem* root = showProfile();
    ASSERT_NE(root, nullptr);
    openDataTools(root);
    const QString unavailable =
        "Device authentication is not available on this device, so the stronger app lock cannot be enabled yet.";
    EXPECT_EQ(textOf(root, "profile.appLock.note"), unavailable);
    QObject* lockSwitch = findNamed(root, "profile.appLock.switch");
    ASSERT_NE(lockSwitch, nullptr);
    EXPECT_FALSE(lockSwitch->property("enabled").toBool());
    click(item(root, "profile.appLock.switch"));
    harness.settle();
    EXPECT_FALSE(home.lock().requiresDeviceAuthentication());
    EXPECT_TRUE(home.lock().isUnlocked());
    reveal(root, "profile.appLock");
    harness.screenshot(root->window(), "profile-app-lock-unavailable");
    harness.closeAll();

    // Stored on (from a machine that could ask): it can be switched off, with no prompt.
    home.defaults->setData(storage::LocalAppLockController::settingsKey(), R"({"requiresDeviceAuthentication":true})");
    root = showProfile();
    ASSERT_NE(root, nullptr);
    openDataTools(root);
    lockSwitch = findNamed(root, "profile.appLock.switch");
    EXPECT_TRUE(lockSwitch->property("checked").toBool());
    EXPECT_TRUE(lockSwitch->property("enabled").toBool());
    press(root, "profile.appLock.switch");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.lock().isChangingWorkspaceLock(); }, 10000));
    harness.settle();
    EXPECT_FALSE(home.lock().requiresDeviceAuthentication());
    EXPECT_EQ(authenticator->calls.load(), 0);
    EXPECT_TRUE(home.lock().isUnlocked());
    EXPECT_FALSE(lockSwitch->property("checked").toBool());
    EXPECT_FALSE(lockSwitch->property("enabled").toBool());
}

// Nine private sessions kept for the owner, "Thread 1" the newest.
void storeSessions(app::AppModel& model, const std::string& owner, int count) {
    const auto now = records::currentDate();
    for (int i = 0; i < count; ++i) {
        storage::LocalConversationSession session;
        session.id = "session-" + std::to_string(i + 1);
        session.title = "Thread " + std::to_string(i + 1);
        session.modelID = "gemma-3-1b";
        session.modelDisplayName = "Gemma 3 1B";
        session.createdAt = session.updatedAt = now - std::chrono::minutes(i);
        records::ChatBubble thought;
        thought.id = "m" + std::to_string(i);
        thought.text = "A thought for thread " + std::to_string(i + 1);
        session.messages = {thought};
        model.services().localConversationStore->save(session, owner);
    }
    QCoro::waitFor(model.workspace()->loadLocalSessions());
}

bool checked(QObject* root, const QString& name) { return findNamed(root, name)->property("checked").toBool(); }
bool active(QObject* root, const QString& name) { return findNamed(root, name)->property("active").toBool(); }

// Scrolls the card into view and saves what the window shows.
void screenshotAt(ViewHarness& harness, QObject* root, const QString& card, const QString& name) {
    QQuickItem* target = item(root, card);
    ASSERT_NE(target, nullptr) << card.toStdString();
    scrollIntoView(target);
    harness.settle();
    harness.screenshot(target->window(), name);
}

TEST_F(ProfileView, TheReplySwitchesStoreWhatLocalRepliesMayUse) {
    signIn();
    model().setProviderLabel("stale");
    QQuickItem* root = showProfile();
    ASSERT_NE(root, nullptr);
    openDataTools(root);
    ASSERT_TRUE(isShown(root, "replyControls"));
    const QStringList five{"includeTraits", "includeMemories", "includeConnectedSources", "includeLifeThreads",
                           "includeRecentSoloThread"};
    for (const auto& flag : five) EXPECT_TRUE(checked(root, "replyControls.toggle." + flag)) << flag.toStdString();
    EXPECT_FALSE(isShown(root, "replyControls.toggle.includeChatGPTTopics"));
    EXPECT_FALSE(isShown(root, "replyControls.toggle.includeChatGPTCustomInstructions"));

    press(root, "replyControls.toggle.includeMemories");
    EXPECT_FALSE(model().personalizationSettings().value("includeMemories").toBool());
    EXPECT_FALSE(model().services().personalizationSettingsStore->load().includeMemories);
    EXPECT_FALSE(checked(root, "replyControls.toggle.includeMemories"));
    EXPECT_NE(model().providerLabel(), "stale");
    screenshotAt(harness, root, "replyControls", "profile-reply-controls-1180");

    // A linked ChatGPT account brings its two switches; hidden again, their stored values stay.
    auto snapshot = *model().workspace()->privateState().personalization;
    snapshot.hasChatGPTConnection = true;
    model().workspace()->publishPersonalization(snapshot);
    harness.settle();
    ASSERT_TRUE(isShown(root, "replyControls.toggle.includeChatGPTCustomInstructions"));
    press(root, "replyControls.toggle.includeChatGPTCustomInstructions");
    EXPECT_FALSE(model().services().personalizationSettingsStore->load().includeChatGPTCustomInstructions);
    snapshot.hasChatGPTConnection = false;
    model().workspace()->publishPersonalization(snapshot);
    harness.settle();
    EXPECT_FALSE(isShown(root, "replyControls.toggle.includeChatGPTCustomInstructions"));
    const auto stored = model().services().personalizationSettingsStore->load();
    EXPECT_FALSE(stored.includeChatGPTCustomInstructions);
    EXPECT_FALSE(stored.includeMemories);
    EXPECT_TRUE(stored.includeChatGPTTopics && stored.includeTraits);
}

TEST_F(ProfileView, TheSessionsCardSwitchesLanesAndSessionsAndDeletes) {
    signIn();
    QQuickItem* shown = showProfile();
    ASSERT_NE(shown, nullptr);
    // The context menu sits in the window's overlay, beside the page.
    QQuickItem* root = shown->window()->contentItem();
    openDataTools(root);
    ASSERT_TRUE(isShown(root, "sessionsCard"));
    EXPECT_EQ(textOf(root, "sessions.empty"), "Private Tolva sessions appear here once the local runtime can reply.");
    EXPECT_FALSE(isShown(root, "sessions.fresh"));
    EXPECT_EQ(findNamed(root, "sessions.lane.velmora")->property("subtitle").toString(), "Needs a Velmora solo thread");

    // Nine kept sessions: the fresh start and the six newest.
    storeSessions(model(), owner(), 9);
    harness.settle();
    EXPECT_FALSE(isShown(root, "sessions.empty"));
    EXPECT_TRUE(isShown(root, "sessions.fresh"));
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(isShown(root, QStringLiteral("sessions.session.session-%1").arg(i)), i <= 6) << i;
    }
    EXPECT_EQ(findNamed(root, "sessions.session.session-2")->property("subtitle").toString(),
              QString::fromUtf8("Private Tolva • Gemma 3 1B"));

    // The account lane, then a session, then the fresh start, each pressed as a user presses it.
    press(root, "sessions.lane.velmora");
    EXPECT_EQ(model().selectedConversationSource(), "VELMORA");
    EXPECT_EQ(model().selectedVelmoraReplyPath(), app::AppModel::VelmoraReplyPath::velmoraTolva);
    EXPECT_TRUE(active(root, "sessions.lane.velmora"));
    EXPECT_FALSE(active(root, "sessions.lane.private"));
    EXPECT_FALSE(active(root, "sessions.fresh"));

    press(root, "sessions.session.session-3");
    EXPECT_EQ(model().activeLocalSessionID(), "session-3");
    EXPECT_EQ(model().selectedConversationSource(), "PRIVATE_TOLVA");
    EXPECT_TRUE(active(root, "sessions.session.session-3"));
    EXPECT_TRUE(active(root, "sessions.lane.private"));
    EXPECT_FALSE(active(root, "sessions.fresh"));
    EXPECT_EQ(model().messages().last().toMap().value("text").toString(), "A thought for thread 3");
    screenshotAt(harness, root, "sessionsCard", "profile-sessions-1180");

    press(root, "sessions.fresh");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().activeLocalSessionID().isEmpty(); }, 5000));
    harness.settle();
    EXPECT_TRUE(active(root, "sessions.fresh"));
    EXPECT_FALSE(active(root, "sessions.session.session-3"));

    press(root, "sessions.lane.velmora");
    press(root, "sessions.lane.private");
    EXPECT_EQ(model().selectedConversationSource(), "PRIVATE_TOLVA");
    EXPECT_EQ(model().selectedVelmoraReplyPath(), app::AppModel::VelmoraReplyPath::localTolva);

    // Delete from a session's context menu: gone from the store and then the card (the list
    // without it is made off the frame); the seventh newest moves up into the six shown.
    press(root, "sessions.session.session-2");
    QQuickItem* chip = item(root, "sessions.session.session-2");
    ASSERT_NE(chip, nullptr);
    chip->forceActiveFocus();
    QTest::keyClick(chip->window(), Qt::Key_F10, Qt::ShiftModifier);
    harness.settle();
    QObject* menu = findNamed(root, "sessions.session.session-2.menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("opened").toBool());
    QObject* remove = findNamed(root, "sessions.session.session-2.delete");
    ASSERT_NE(remove, nullptr);
    QMetaObject::invokeMethod(remove, "triggered");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isShown(root, "sessions.session.session-2"); }, 5000));
    harness.settle();
    const auto kept = model().services().localConversationStore->loadSessions(owner());
    EXPECT_EQ(kept.size(), 8u);
    EXPECT_TRUE(std::none_of(kept.begin(), kept.end(), [](const auto& s) { return s.id == "session-2"; }));
    EXPECT_FALSE(isShown(root, "sessions.session.session-2"));
    EXPECT_TRUE(isShown(root, "sessions.session.session-7"));
    // It was the active one: the latest remaining session takes its place.
    EXPECT_EQ(model().activeLocalSessionID(), "session-1");
}

TEST_F(ProfileView, TheShapingCardsShowTheSetupAndAMemoryTileIsStored) {
    signIn();
    for (auto [width, height] : {std::pair{1180, 780}, std::pair{1366, 768}, std::pair{1600, 1000}}) {
        QQuickItem* root = showProfile(width, height);
        ASSERT_NE(root, nullptr);
        openDataTools(root);
        ASSERT_TRUE(isShown(root, "roomSystemCard"));
        EXPECT_EQ(textOf(root, "roomSystem.stat.Resident.value"), "Tolva");
        EXPECT_EQ(textOf(root, "roomSystem.stat.Mode.value"), "Companion");
        EXPECT_EQ(textOf(root, "roomSystem.stat.Context.value"), "Velmora");
        EXPECT_EQ(textOf(root, "roomSystem.engine"), model().chat()->roomEngineSummary());
        // A snapshot always gives the server lane its profile facts.
        EXPECT_TRUE(isShown(root, "roomSystem.signal.Profile facts"));
        EXPECT_FALSE(isShown(root, "roomSystem.noSignals"));
        EXPECT_EQ(textOf(root, "modeLayer.current"), "Current stance: Companion");
        EXPECT_TRUE(visibleTexts(item(root, "residentCard")).contains("Warm, perceptive, emotionally wise"));
        screenshotAt(harness, root, "roomSystemCard", QStringLiteral("profile-setup-%1").arg(width));
        screenshotAt(harness, root, "memoryPolicyCard", QStringLiteral("profile-memory-policy-%1").arg(width));
        harness.closeAll();
    }

    QQuickItem* root = showProfile();
    ASSERT_NE(root, nullptr);
    openDataTools(root);
    // The default policy: pressing its tile stores nothing.
    EXPECT_TRUE(findNamed(root, "memoryPolicy.tile.steady")->property("selected").toBool());
    EXPECT_EQ(textOf(root, "memoryPolicy.title"), "Steady memory");
    EXPECT_EQ(textOf(root, "roomSystem.stat.Memory.value"), "Steady memory");
    // The retrieval card reads the chat lane's summary and highlights and names the policy.
    EXPECT_EQ(textOf(root, "retrievalCard.summary"), model().chat()->localRetrievalSummary());
    EXPECT_EQ(textOf(root, "retrievalCard.memoryPolicy"), "Steady memory");
    const QStringList highlights = model().chat()->localRetrievalHighlights();
    if (highlights.isEmpty()) {
        EXPECT_FALSE(isShown(root, "retrievalCard.highlights"));
    } else {
        EXPECT_EQ(visibleTexts(item(root, "retrievalCard.highlights")), highlights);
    }
    ASSERT_FALSE(home.defaults->data("assistantIdentitySettings").has_value());
    press(root, "memoryPolicy.tile.steady");
    EXPECT_FALSE(home.defaults->data("assistantIdentitySettings").has_value());

    model().setProviderLabel("stale");
    press(root, "memoryPolicy.tile.deep");
    EXPECT_EQ(model().assistantIdentitySettings().value("memoryPolicy").toString(), "deep");
    EXPECT_EQ(model().services().assistantIdentitySettingsStore->load().memoryPolicy,
              records::AssistantMemoryPolicy::deep);
    EXPECT_NE(model().providerLabel(), "stale");
    EXPECT_TRUE(findNamed(root, "memoryPolicy.tile.deep")->property("selected").toBool());
    EXPECT_FALSE(findNamed(root, "memoryPolicy.tile.steady")->property("selected").toBool());
    EXPECT_EQ(textOf(root, "memoryPolicy.title"), "Deep memory");
    EXPECT_EQ(textOf(root, "roomSystem.stat.Memory.value"), "Deep memory");
    EXPECT_EQ(textOf(root, "retrievalCard.memoryPolicy"), "Deep memory");
    screenshotAt(harness, root, "retrievalCard", "profile-retrieval-1180");
    screenshotAt(harness, root, "memoryPolicyCard", "profile-memory-policy-deep-1180");

    // The stance follows the conversation; the cards only show it.
    model().setAssistantIdentitySettings({{"resident", "tolva"}, {"mode", "lore"}, {"memoryPolicy", "deep"}});
    harness.settle();
    EXPECT_EQ(textOf(root, "modeLayer.current"), "Current stance: Lore");
    EXPECT_EQ(textOf(root, "roomSystem.stat.Mode.value"), "Lore");

    // Every personalization switch off still leaves the profile facts signal.
    for (const char* flag : {"includeTraits", "includeMemories", "includeConnectedSources", "includeLifeThreads",
                             "includeRecentSoloThread", "includeChatGPTTopics", "includeChatGPTCustomInstructions"}) {
        model().chat()->setPersonalizationFlag(flag, false);
    }
    harness.settle();
    EXPECT_TRUE(isShown(root, "roomSystem.signal.Profile facts"));

    press(root, "roomSystem.models");
    EXPECT_EQ(model().selectedTab(), Tab::models);
}

}  // namespace
}  // namespace velmora::ui::test
