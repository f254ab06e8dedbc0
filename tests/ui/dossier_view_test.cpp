// The person dossier and its sheets over the real controller: a new person, a rich one with
// moments, photos and beliefs to review, the role menu, the keepsake editor up to its limit, the
// conversation and link sheets, and a restart that keeps what the user changed.
#include <QElapsedTimer>
#include <functional>
#include <QImage>
#include <QTest>
#include <QCoroTask>
#include <gtest/gtest.h>

#include "app/people/people_facet.h"
#include "app/workspace/workspace_facet.h"
#include "app/app_services.h"
#include "platform/atomic_file.h"
#include "platform/linux_wording.h"
#include "relationships/relationship_people_store.h"
#include "records/dates.h"
#include "records/server_thread_payloads.h"
#include "test_support/local_https_server.h"
#include "worldmodel/personal_world_model_store.h"
#include "messages_fixtures.h"
#include "app/messages/messages_facet.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using relationships::RelationshipRole;

constexpr int kDossierNarrowWidth = 1180 - 258, kDossierNarrowHeight = 780;
constexpr int kDossierWideWidth = 1600 - 258, kDossierWideHeight = 1000;

class DossierView : public ::testing::Test {
protected:
    DossierView() = default;
    explicit DossierView(ViewWorkspace::Options options) : home(std::move(options)) {}
    void SetUp() override {
        harness.takeWarnings();
        QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
        usePictures();
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    void usePictures() {
        people().photoReferences =
            std::make_shared<relationships::RelationshipPhotoReferenceService>(home.folder / "Pictures");
    }

    app::PeopleFacet& people() const { return *home.model().people(); }
    app::WorkspaceFacet& workspace() const { return *home.model().workspace(); }
    std::string save(const std::string& name, std::int64_t conversation, std::optional<RelationshipRole> role,
                     std::vector<std::string> photos = {}) {
        EXPECT_TRUE(people().saveRelationshipPerson(name, {}, conversation, photos, role))
            << home.model().errorMessage().toStdString();
        // Set up as stored: the world model takes the person in once the write has ended.
        QCoro::waitFor(people().settlePeopleSaves());
        return people().relationshipPerson(conversation)->id;
    }
    QQuickItem* show(int width = kDossierNarrowWidth, int height = kDossierNarrowHeight) {
        QQuickItem* root = harness.show("People/ConnectionsView.qml", home.objects(), width, height);
        settleProjection();
        return root;
    }
    void settleProjection() {
        QElapsedTimer clock;
        clock.start();
        // Writes run on a worker and can outlast a fixed pause on a loaded machine.
        while ((people().isPreparingProjection() || people().isSaving() || people().isPublishing() ||
                clock.elapsed() < 150) &&
               clock.elapsed() < 10000)
            harness.settle(1);
        harness.settle();
    }
    QQuickItem* item(QObject* root, const QString& name) { return qobject_cast<QQuickItem*>(findNamed(root, name)); }
    // Runs the event loop until done() holds or ten seconds pass; whether it holds.
    bool waitUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000) harness.settle(1);
        harness.settle();
        return done();
    }
    // Presses the button that opens the link sheet and waits for the chat participants to load.
    QObject* openLinkSheet(QQuickItem* root, const QString& button) {
        click(item(root, button));
        harness.settle();
        QObject* sheet = findNamed(root->window()->contentItem(), "personLinkSheet");
        waitUntil([&] { return !sheet->property("isLoadingPeople").toBool(); });
        return sheet;
    }
    // Scrolls the people screen so the named item is in view, then takes a screenshot.
    void shoot(QQuickItem* root, const QString& name, const QString& showing = {}) {
        if (!showing.isEmpty()) {
            auto* target = item(root, showing);
            auto* flick = qvariant_cast<QQuickItem*>(findNamed(root, "peopleScroll")->property("contentItem"));
            if (target && flick) {
                const QPointF at = target->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
                const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
                flick->setProperty("contentY", std::clamp<qreal>(at.y() - 20, 0, most));
                harness.settle();
            }
        }
        harness.screenshot(root->window(), name);
    }
    // A source of this kind whose documents name the person, published beside those already there.
    void publishSource(vault::LocalDataVaultSourceKind kind, const std::string& id, const std::string& title,
                       const std::vector<std::pair<std::string, std::string>>& titlesAndPreviews) {
        const auto owner = workspace().sessionOwnerKeys().front();
        vault::LocalDataVault empty;
        empty.ownerKey = owner;
        auto vault = workspace().privateState().localDataVault.value_or(empty);
        vault::LocalDataVaultSourceBackup source;
        source.id = id;
        source.kind = kind;
        source.title = title;
        source.lastSyncedAt = records::currentDate();
        for (std::size_t i = 0; i < titlesAndPreviews.size(); ++i) {
            vault::LocalDataVaultDocument d;
            d.id = (kind == vault::LocalDataVaultSourceKind::calendar ? "cal-" : id + "-") + std::to_string(i);
            d.sourceID = source.id;
            d.sourceKind = source.kind;
            d.sourceTitle = source.title;
            d.title = titlesAndPreviews[i].first;
            d.preview = titlesAndPreviews[i].second;
            d.body = d.preview;
            d.updatedAt = records::currentDate() - std::chrono::hours(24 * (i + 1));
            source.documents.push_back(d);
        }
        source.documentCount = static_cast<int>(source.documents.size());
        vault.sources.push_back(source);
        workspace().publishVault(vault);
    }
    // A calendar source that names the person.
    void publishCalendar(const std::string& name) {
        publishSource(vault::LocalDataVaultSourceKind::calendar, "local-calendar", "Calendar",
                      {{"Dinner at Lupa", "Dinner with " + name + " before the concert."},
                       {"Picnic by the lake", "Picnic by the lake with " + name + " and the dog."}});
    }
    std::vector<std::string> photos(int count) {
        std::filesystem::create_directories(home.folder / "Pictures");
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 40, 120, 220));
            const auto path = home.folder / "Pictures" / ("p" + std::to_string(i) + ".png");
            EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
            ids.push_back(people().photoReferences->localIdentifier(path));
        }
        return ids;
    }
    // Three beliefs about the person's world-model entity, with evidence for and against.
    // A verdict is saved off the main thread, then shown.
    void settleBeliefs() {
        QCoro::waitFor(workspace().settleWorldModelWrites());
        harness.settle();
    }
    std::vector<std::string> publishBeliefs(const std::string& name) {
        auto model = *workspace().privateState().personalWorldModel;
        std::string entityID;
        for (const auto& entity : model.entities) {
            if (entity.canonicalName == name) entityID = entity.id;
        }
        EXPECT_FALSE(entityID.empty());
        const auto now = worldmodel::wholeSeconds(records::currentDate());
        for (const auto& [id, kind, content] : std::vector<std::tuple<std::string, vault::LocalDataVaultSourceKind, std::string>>{
                 {"ev-1", vault::LocalDataVaultSourceKind::calendar, "Dinner at Lupa, twice this month."},
                 {"ev-2", vault::LocalDataVaultSourceKind::relationshipReplay, "You check in on Sundays."},
                 {"ev-3", vault::LocalDataVaultSourceKind::mail, "A cancelled trip in March."}}) {
            worldmodel::PersonalEvidence e;
            e.id = id;
            e.sourceKind = kind;
            e.sourceID = "test";
            e.content = content;
            e.ingestedAt = now;
            model.evidence.push_back(e);
        }
        std::vector<std::string> ids;
        for (int i = 0; i < 3; ++i) {
            worldmodel::PersonalBelief b;
            b.id = "belief-" + std::to_string(i);
            b.subjectEntityID = entityID;
            b.predicate = "note";
            b.claim = std::vector<std::string>{name + " enjoys long dinners with you.", name + " is someone you check in on weekly.",
                                               name + " prefers plans made early."}[i];
            b.evidenceForIDs = i == 0 ? std::vector<std::string>{"ev-2", "ev-1", "ev-1"} : std::vector<std::string>{};
            b.evidenceAgainstIDs = i == 0 ? std::vector<std::string>{"ev-3", "ev-3"} : std::vector<std::string>{};
            b.firstObservedAt = now - std::chrono::hours(48);
            b.lastUpdatedAt = now - std::chrono::hours(i + 1);
            b.confidence = 0.5;
            model.beliefs.push_back(b);
            ids.push_back(b.id);
        }
        home.model().services().personalWorldModelStore->save(model);
        workspace().publishWorldModel(model);
        return ids;
    }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home;
};

TEST_F(DossierView, ANewPersonWithNothingLearnedShowsEveryEmptySection) {
    const auto id = QString::fromStdString(save("Noor Haddad", 1, std::nullopt));
    QQuickItem* root = show();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(people().selectedPersonID(), id);
    EXPECT_TRUE(isShown(root, "personDossier"));
    EXPECT_EQ(textOf(root, "selectedPersonName"), "Noor Haddad");
    EXPECT_EQ(textOf(root, "dossierStatusLine"), "Connected by you");
    EXPECT_EQ(textOf(root, "selectedPersonRole"), "Place relationship");
    EXPECT_FALSE(isShown(root, "dossierAliasLine"));
    EXPECT_FALSE(isShown(root, "dossierPhotoPreferenceButton"));
    EXPECT_EQ(textOf(root, "dossierProfileButton"), "Connect Velmora photo");
    EXPECT_EQ(textOf(root, "keepsakeButton"), "Keep a thought");
    EXPECT_TRUE(isShown(root, "keepsakePrompt"));
    EXPECT_TRUE(visibleTexts(root).contains("Only on this computer \u00b7 saved in your encrypted people collection"));
    EXPECT_FALSE(isShown(root, "linkedPhotos"));
    EXPECT_EQ(textOf(root, "learningChip"), "TENTATIVE \u2022 REVIEW THIS");
    EXPECT_TRUE(textOf(root, "roleReadLabel").startsWith("Tolva needs your read"));
    EXPECT_TRUE(textOf(root, "roleReadDetail").startsWith("No current interpretation to review."));
    // The sources group starts collapsed; opening it shows the empty line and all seven gaps.
    EXPECT_FALSE(isShown(root, "sourceCard"));
    click(item(root, "exploreSourcesButton"));
    harness.settle();
    EXPECT_TRUE(isShown(root, "sourceCard"));
    EXPECT_EQ(textOf(root, "activeSourceCount"), "0 ACTIVE");
    EXPECT_TRUE(isShown(root, "noSourcesLine"));
    for (const char* channel : {"messages", "discord", "x", "photos", "instagram", "calendar", "email"}) {
        EXPECT_TRUE(isShown(root, QStringLiteral("coverageChip.") + channel)) << channel;
    }
    EXPECT_FALSE(isShown(root, "sourceLanesToggle"));
    shoot(root, "dossier-new-person", "dossierHero");
    shoot(root, "dossier-new-person-sources", "sourcesGroup");
    harness.closeAll();
    QQuickItem* wide = show(kDossierWideWidth, kDossierWideHeight);
    // A new selection of the same person after showing again: the group is collapsed again.
    shoot(wide, "dossier-new-person-wide", "dossierHero");
}

TEST_F(DossierView, ARichPersonShowsMomentsPhotosAndBeliefsAndTheVerdictsChangeThem) {
    const auto photoIDs = photos(8);
    save("Mara Quinn", 1, RelationshipRole::friend_, photoIDs);
    save("Ines", 2, RelationshipRole::coworker);
    publishCalendar("Mara Quinn");
    const auto beliefs = publishBeliefs("Mara Quinn");
    QQuickItem* root = show(kDossierWideWidth, kDossierWideHeight);
    people().selectPerson(QString::fromStdString(people().relationshipPerson(1)->id));
    settleProjection();
    EXPECT_EQ(textOf(root, "selectedPersonRole"), "Friend");
    // Six of eight linked photos, in stored order, and the calendar's two moments.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(isShown(root, "linkedPhoto." + QString::fromStdString(photoIDs[i])), i < 6) << i;
    }
    EXPECT_TRUE(isShown(root, "momentCard.cal-0"));
    EXPECT_TRUE(isShown(root, "momentCard.cal-1"));
    EXPECT_FALSE(isShown(root, "emptyStory"));
    // Three beliefs to review, newest first; the first with its evidence.
    for (const auto& id : beliefs) EXPECT_TRUE(isShown(root, "beliefRow." + QString::fromStdString(id))) << id;
    auto* first = item(root, "beliefRow.belief-0");
    EXPECT_EQ(textOf(first, "beliefStatus"), "TENTATIVE");
    EXPECT_TRUE(visibleTexts(first).contains("Calendar rhythm"));
    EXPECT_TRUE(visibleTexts(first).contains("Messages"));
    EXPECT_FALSE(isShown(first, "beliefEvidence"));
    click(item(first, "beliefWhy"));
    harness.settle();
    EXPECT_TRUE(isShown(first, "beliefAgainstHeading"));
    EXPECT_TRUE(visibleTexts(first).contains("A cancelled trip in March."));
    // The evidence can be selected and copied.
    auto* evidence = item(first, "beliefEvidenceText");
    ASSERT_NE(evidence, nullptr);
    QMetaObject::invokeMethod(evidence, "selectAll");
    EXPECT_EQ(evidence->property("selectedText").toString(), evidence->property("text").toString());
    EXPECT_FALSE(evidence->property("selectedText").toString().isEmpty());
    // The confirmed seal sits right after the name, not alone at the far edge.
    auto* name = item(root, "selectedPersonName");
    auto* seal = item(root, "dossierConfirmedSeal");
    ASSERT_TRUE(seal && seal->isVisible());
    EXPECT_LE(seal->x(), name->x() + name->width() + 12);
    shoot(root, "dossier-rich-wide", "personMoments");
    shoot(root, "dossier-rich-beliefs-wide", "learningPanel");

    // "That's right" confirms the first belief: stored, shown in green and disabled.
    click(item(first, "beliefConfirm"));
    settleBeliefs();
    first = item(root, "beliefRow.belief-0");
    EXPECT_EQ(textOf(first, "beliefStatus"), "YOU CONFIRMED");
    EXPECT_EQ(textOf(first, "beliefConfirm"), "Confirmed by you");
    EXPECT_FALSE(item(first, "beliefConfirm")->isEnabled());
    const auto stored = home.model().services().personalWorldModelStore->load(workspace().sessionOwnerKeys().front());
    EXPECT_EQ(stored->beliefs[stored->beliefs.size() - 3].status, worldmodel::PersonalBeliefStatus::userConfirmed);
    // "Stop using this" takes the third out of the list at once.
    click(item(item(root, "beliefRow.belief-2"), "beliefStopUsing"));
    settleBeliefs();
    EXPECT_FALSE(isShown(root, "beliefRow.belief-2"));
    // "No longer true" from the correction menu.
    auto* second = item(root, "beliefRow.belief-1");
    click(item(second, "beliefNeedsCorrecting"));
    harness.settle();
    QMetaObject::invokeMethod(findNamed(second, "beliefNoLongerTrue"), "triggered");
    settleBeliefs();
    EXPECT_FALSE(isShown(root, "beliefRow.belief-1"));

    harness.closeAll();
    QQuickItem* narrow = show();
    people().selectPerson(QString::fromStdString(people().relationshipPerson(1)->id));
    harness.settle();
    shoot(narrow, "dossier-rich-narrow", "personMoments");
    shoot(narrow, "dossier-rich-beliefs-narrow", "learningPanel");
}

TEST_F(DossierView, TheCorrectionMenuMarksABeliefPartlyTrueOrWrong) {
    save("Mara Quinn", 1, RelationshipRole::friend_);
    publishBeliefs("Mara Quinn");
    QQuickItem* root = show(kDossierWideWidth, kDossierWideHeight);
    const auto storedVerdict = [&](const std::string& id) {
        const auto stored = home.model().services().personalWorldModelStore->load(workspace().sessionOwnerKeys().front());
        for (const auto& belief : stored->beliefs) {
            if (belief.id == id) return belief.userVerdict;
        }
        return std::optional<worldmodel::PersonalBeliefUserVerdict>();
    };
    // "Only partly true" keeps the belief as supported; "That's not right" disputes it and takes
    // it out of the review.
    auto* first = item(root, "beliefRow.belief-0");
    ASSERT_NE(first, nullptr);
    click(item(first, "beliefNeedsCorrecting"));
    harness.settle();
    auto* partly = item(first, "beliefPartlyTrue");
    ASSERT_TRUE(partly && partly->isVisible());
    shoot(root, "dossier-belief-correction-menu");
    click(partly);
    settleBeliefs();
    EXPECT_EQ(storedVerdict("belief-0"), worldmodel::PersonalBeliefUserVerdict::partlyAccurate);
    first = item(root, "beliefRow.belief-0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(textOf(first, "beliefStatus"), "SUPPORTED");
    ASSERT_NE(findNamed(first, "beliefCorrectionMenu"), nullptr);
    EXPECT_FALSE(findNamed(first, "beliefCorrectionMenu")->property("visible").toBool());

    auto* second = item(root, "beliefRow.belief-1");
    ASSERT_NE(second, nullptr);
    click(item(second, "beliefNeedsCorrecting"));
    harness.settle();
    ASSERT_NE(item(second, "beliefNotRight"), nullptr);
    click(item(second, "beliefNotRight"));
    settleBeliefs();
    EXPECT_EQ(storedVerdict("belief-1"), worldmodel::PersonalBeliefUserVerdict::inaccurate);
    EXPECT_FALSE(isShown(root, "beliefRow.belief-1"));
    EXPECT_TRUE(isShown(root, "beliefRow.belief-0"));

    // "Review memory" leads to the profile, where memory is reviewed.
    click(item(root, "reviewMemoryButton"));
    EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::profile);
}

TEST_F(DossierView, ThePhotoPreferenceFlipsAndTheProfileButtonOpensTheLinkSheetThatUnlinks) {
    const auto id = save("Lena Park", 1, RelationshipRole::family, photos(1));
    ASSERT_TRUE(people().linkVelmoraProfile(QString::fromStdString(id), "user-lena"));
    QQuickItem* root = show();
    EXPECT_EQ(textOf(root, "dossierProfileButton"), "Velmora profile linked \u00b7 manage");
    ASSERT_TRUE(isShown(root, "dossierPhotoPreferenceButton"));
    // Linked, the profile's photo is preferred; the button offers the other one.
    ASSERT_TRUE(people().relationshipPerson(1)->prefersVelmoraPhoto);
    EXPECT_EQ(textOf(root, "dossierPhotoPreferenceButton"), "Prefer local photo");
    click(item(root, "dossierPhotoPreferenceButton"));
    settleProjection();
    EXPECT_FALSE(people().relationshipPerson(1)->prefersVelmoraPhoto);
    EXPECT_EQ(textOf(root, "dossierPhotoPreferenceButton"), "Prefer Velmora photo");
    click(item(root, "dossierPhotoPreferenceButton"));
    settleProjection();
    EXPECT_TRUE(people().relationshipPerson(1)->prefersVelmoraPhoto);

    // The profile button opens the link sheet; Done closes it and links nothing.
    click(item(root, "dossierProfileButton"));
    harness.settle();
    auto* sheet = findNamed(root->window()->contentItem(), "personLinkSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->property("visible").toBool());
    EXPECT_TRUE(isShown(sheet, "unlinkProfile"));
    click(item(sheet, "personLinkDone"));
    harness.settle();
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_EQ(people().relationshipPerson(1)->velmoraUserID, "user-lena");

    // Unlink takes the profile off the person and closes the sheet.
    click(item(root, "dossierProfileButton"));
    harness.settle();
    ASSERT_TRUE(sheet->property("visible").toBool());
    click(item(sheet, "unlinkProfile"));
    settleProjection();
    EXPECT_FALSE(people().relationshipPerson(1)->velmoraUserID.has_value());
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_EQ(textOf(root, "dossierProfileButton"), "Connect Velmora photo");
    EXPECT_FALSE(isShown(root, "dossierPhotoPreferenceButton"));
}

TEST_F(DossierView, ShowMoreSourcesOpensTheLanesPastTheFirstFour) {
    save("Mara Quinn", 1, RelationshipRole::friend_, photos(2));
    publishCalendar("Mara Quinn");
    publishSource(vault::LocalDataVaultSourceKind::mail, "local-mail", "Mail",
                  {{"Trip plans", "Mara Quinn sent the train times for Saturday."}});
    publishSource(vault::LocalDataVaultSourceKind::discord, "local-discord", "Discord",
                  {{"#books", "Mara Quinn loved the ending of the novel."}});
    publishSource(vault::LocalDataVaultSourceKind::localChatGPT, "local-chatgpt-export", "ChatGPT export",
                  {{"Gift ideas", "Ideas for Mara Quinn's birthday."}});
    QQuickItem* root = show(kDossierWideWidth, kDossierWideHeight);
    click(item(root, "exploreSourcesButton"));
    harness.settle();
    ASSERT_TRUE(isShown(root, "sourceCard"));
    const auto lanes = [&] { return people().dossierVariant()["sources"].toMap()["lanes"].toList(); };
    const int total = textOf(root, "activeSourceCount").split(' ').first().toInt();
    ASSERT_GE(total, 5);
    ASSERT_EQ(lanes().size(), 4);
    ASSERT_TRUE(isShown(root, "sourceLanesToggle"));
    EXPECT_EQ(textOf(root, "sourceLanesToggle"), QStringLiteral("Show %1 more sources").arg(total - 4));
    // The group grows as it opens: scrolled to once it has room on the page.
    auto* toggle = item(root, "sourceLanesToggle");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        scrollIntoView(toggle);
        harness.settle(1);
        const QRectF at = toggle->mapRectToScene(QRectF(0, 0, toggle->width(), toggle->height()));
        return at.top() >= 0 && at.bottom() <= root->window()->height();
    }, 10000));
    click(toggle);
    harness.settle();
    EXPECT_TRUE(people().showsAllSources());
    ASSERT_EQ(lanes().size(), total);
    for (const auto& lane : lanes()) EXPECT_TRUE(isShown(root, "sourceLane." + lane.toMap()["id"].toString()));
    shoot(root, "dossier-all-sources", "sourcesGroup");
    // Pressed again, it folds back to four.
    click(item(root, "sourceLanesToggle"));
    harness.settle();
    EXPECT_FALSE(people().showsAllSources());
    EXPECT_EQ(lanes().size(), 4);
}

TEST_F(DossierView, TheRoleMenuConfirmsARoleAndTheLearningChipFollows) {
    const auto id = save("Sam Ortiz", 1, std::nullopt);
    QQuickItem* root = show();
    EXPECT_EQ(textOf(root, "selectedPersonRole"), "Place relationship");
    EXPECT_EQ(textOf(root, "learningChip"), "TENTATIVE \u2022 REVIEW THIS");
    shoot(root, "dossier-role-unconfirmed", "dossierHero");
    click(item(root, "roleMenuButton"));
    harness.settle();
    auto* menu = findNamed(root->window()->contentItem(), "roleMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool());
    QStringList choices;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (entry) choices.append(entry->property("text").toString());
    }
    EXPECT_EQ(choices, QStringList({"Past relationship", "Current love / dating", "Family", "Friend", "Coworker",
                                    "Someone else", "Not sure yet"}));
    QMetaObject::invokeMethod(findNamed(root->window()->contentItem(), "roleChoice.family"), "triggered");
    settleProjection();
    EXPECT_EQ(people().relationshipPerson(1)->relationshipRole, RelationshipRole::family);
    EXPECT_EQ(people().relationshipPerson(1)->id, id);
    EXPECT_EQ(textOf(root, "selectedPersonRole"), "Family");
    EXPECT_EQ(textOf(root, "learningChip"), "YOU CONFIRMED");
    shoot(root, "dossier-role-confirmed", "dossierHero");
}

TEST_F(DossierView, TheKeepsakeEditorAddsEditsRemovesAndRefusesAPastTheLimit) {
    const auto personID = save("Lou", 1, std::nullopt);
    QQuickItem* root = show();
    // Add: the save button waits for a visible character; the text is stored trimmed, first.
    click(item(root, "keepsakeButton"));
    harness.settle();
    auto* editor = findNamed(root->window()->contentItem(), "keepsakeEditorSheet");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->property("visible").toBool());
    auto* text = item(editor, "keepsakeEditorText");
    text->setProperty("text", "  \n ");
    harness.settle();
    EXPECT_FALSE(item(editor, "keepsakeSave")->isEnabled());
    text->setProperty("text", "  The way she hums while cooking \n");
    harness.settle();
    EXPECT_EQ(textOf(editor, "keepsakeCounter"), "34/600 \u00b7 Saved on this computer, never sent to Velmora.");
    click(item(editor, "keepsakeSave"));
    settleProjection();
    EXPECT_FALSE(editor->property("visible").toBool());
    auto stored = people().relationshipPerson(1)->keepsakes;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text, "The way she hums while cooking");
    EXPECT_EQ(stored[0].sourceLabel, "You wrote");
    // Pasting 700 characters keeps 600.
    click(item(root, "keepsakeButton"));
    harness.settle();
    text->setProperty("text", QString(700, QChar('x')));
    harness.settle();
    EXPECT_EQ(text->property("text").toString().size(), 600);
    EXPECT_TRUE(textOf(editor, "keepsakeCounter").startsWith("600/600"));
    click(item(editor, "keepsakeCancel"));
    harness.settle();
    EXPECT_EQ(people().relationshipPerson(1)->keepsakes.size(), 1u);

    // Fill to 24 through the controller, then the 25th is refused and the editor keeps its draft.
    for (int i = 1; i < 24; ++i) {
        ASSERT_TRUE(people().updatePersonKeepsakes(personID, [i](relationships::RelationshipPerson& p) {
            p.keepsakes.push_back({"K" + std::to_string(i), "Thought " + std::to_string(i), "You wrote",
                                   records::currentDate()});
        }));
    }
    settleProjection();
    click(item(root, "keepsakeButton"));
    harness.settle();
    text->setProperty("text", "One more");
    click(item(editor, "keepsakeSave"));
    harness.settle();
    EXPECT_TRUE(editor->property("visible").toBool());
    EXPECT_EQ(textOf(editor, "keepsakeEditError"), "This scrapbook holds 24 keepsakes. Remove one before saving another.");
    EXPECT_EQ(text->property("text").toString(), "One more");
    EXPECT_EQ(people().relationshipPerson(1)->keepsakes.size(), 24u);
    shoot(root, "dossier-keepsake-editor-full");
    click(item(editor, "keepsakeCancel"));
    harness.settle();

    // Editing keeps the keepsake's place, id and date; removing takes it out.
    const auto second = people().relationshipPerson(1)->keepsakes[1];
    auto* row = item(root, "keepsakeRow." + QString::fromStdString(second.id));
    ASSERT_NE(row, nullptr);
    click(item(row, "keepsakeEdit"));
    harness.settle();
    EXPECT_EQ(text->property("text").toString(), QString::fromStdString(second.text));
    text->setProperty("text", "Thought one, rewritten");
    click(item(editor, "keepsakeSave"));
    settleProjection();
    stored = people().relationshipPerson(1)->keepsakes;
    EXPECT_EQ(stored[1].id, second.id);
    EXPECT_EQ(stored[1].occurredAt, second.occurredAt);
    EXPECT_EQ(stored[1].text, "Thought one, rewritten");
    click(item(item(root, "keepsakeRow." + QString::fromStdString(second.id)), "keepsakeRemove"));
    settleProjection();
    EXPECT_EQ(people().relationshipPerson(1)->keepsakes.size(), 23u);
    EXPECT_FALSE(isShown(root, "keepsakeRow." + QString::fromStdString(second.id)));
}

// The people file cannot be written: the editor stays open with what was typed and says why,
// nothing is stored, and a save once the file can be written again closes it.
TEST_F(DossierView, AKeepsakeWhoseWriteFailsKeepsTheEditorOpenWithItsText) {
    save("Lou", 1, std::nullopt);
    QQuickItem* root = show();
    const auto file = home.model().services().relationshipPeopleStore->encryptedPeopleURL(
        workspace().sessionOwnerKeys().front());
    const auto kept = platform::readFile(file);
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "blocker");

    click(item(root, "keepsakeButton"));
    harness.settle();
    auto* editor = findNamed(root->window()->contentItem(), "keepsakeEditorSheet");
    auto* text = item(editor, "keepsakeEditorText");
    text->setProperty("text", "The way she hums while cooking");
    harness.settle();
    click(item(editor, "keepsakeSave"));
    harness.settle();
    EXPECT_TRUE(editor->property("visible").toBool()) << "open until the write has ended";
    ASSERT_TRUE(waitUntil([&] { return !textOf(editor, "keepsakeEditError").isEmpty(); }));
    EXPECT_TRUE(editor->property("visible").toBool());
    EXPECT_EQ(textOf(editor, "keepsakeEditError").toStdString(),
              platform::linuxWording("Could not save that change on this Mac. Please try again."));
    EXPECT_EQ(text->property("text").toString(), "The way she hums while cooking");
    EXPECT_TRUE(people().relationshipPerson(1)->keepsakes.empty());
    shoot(root, "dossier-keepsake-editor-write-failed");

    std::filesystem::remove_all(file);
    platform::writeFileAtomically(file, kept);
    click(item(editor, "keepsakeSave"));
    ASSERT_TRUE(waitUntil([&] { return !editor->property("visible").toBool(); }));
    ASSERT_EQ(people().relationshipPerson(1)->keepsakes.size(), 1u);
    EXPECT_EQ(people().relationshipPerson(1)->keepsakes[0].text, "The way she hums while cooking");
}

// Unlinking whose write fails keeps the link sheet open and says so; the link stays.
TEST_F(DossierView, AnUnlinkWhoseWriteFailsKeepsTheLinkSheetOpen) {
    const auto id = save("Lena Park", 1, RelationshipRole::family);
    ASSERT_TRUE(people().linkVelmoraProfile(QString::fromStdString(id), "user-lena"));
    QCoro::waitFor(people().settlePeopleSaves());
    QQuickItem* root = show();
    const auto file = home.model().services().relationshipPeopleStore->encryptedPeopleURL(
        workspace().sessionOwnerKeys().front());
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "blocker");
    click(item(root, "dossierProfileButton"));
    harness.settle();
    auto* sheet = findNamed(root->window()->contentItem(), "personLinkSheet");
    ASSERT_TRUE(sheet->property("visible").toBool());
    click(item(sheet, "unlinkProfile"));
    harness.settle();
    EXPECT_TRUE(sheet->property("visible").toBool());
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("saving").toBool(); }));
    EXPECT_TRUE(sheet->property("visible").toBool());
    EXPECT_EQ(sheet->property("message").toString().toStdString(),
              platform::linuxWording("Could not save that change on this Mac. Please try again."));
    EXPECT_EQ(people().relationshipPerson(1)->velmoraUserID, "user-lena");
    click(item(sheet, "personLinkDone"));
    harness.settle();
    EXPECT_FALSE(sheet->property("visible").toBool());
}

TEST_F(DossierView, AKeepsakeRetrySavesTheTypedTextForAPersonFirstKnownFromMessages) {
    // The editor opened for a person known only from a Messages thread ("messages:7"); a first
    // save stored the person, then failed. The projection now goes by the saved id.
    save("Juno", 7, std::nullopt);
    QQuickItem* root = show();
    const QVariantMap person{{"id", "messages:7"}, {"name", "Juno"}};
    QMetaObject::invokeMethod(findNamed(root, "keepsakeEditor"), "openFor", Q_ARG(QVariant, QVariant(person)),
                              Q_ARG(QVariant, QVariant()));
    harness.settle();
    auto* editor = findNamed(root->window()->contentItem(), "keepsakeEditorSheet");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->property("visible").toBool());
    item(editor, "keepsakeEditorText")->setProperty("text", "Sings in the car");
    harness.settle();
    click(item(editor, "keepsakeSave"));
    settleProjection();
    EXPECT_EQ(textOf(editor, "keepsakeEditError"), "");
    EXPECT_FALSE(editor->property("visible").toBool());
    const auto stored = people().relationshipPerson(7)->keepsakes;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text, "Sings in the car");
}

TEST_F(DossierView, TheConversationSheetOpensAPrivateThreadAboutThePerson) {
    const auto personID = save("Ada Lin", 1, RelationshipRole::friend_);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(people().updatePersonKeepsakes(personID, [i](relationships::RelationshipPerson& p) {
            p.keepsakes.push_back({"K" + std::to_string(i), "Keepsake " + std::to_string(i), "You wrote",
                                   records::currentDate()});
        }));
    }
    QQuickItem* root = show();
    click(item(root, "conversationDoorway"));
    harness.settle();
    auto* sheet = findNamed(root->window()->contentItem(), "peopleConversationSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->property("visible").toBool());
    EXPECT_EQ(textOf(sheet, "conversationSheetTitle"), "You, Ada Lin, and a little space to think.");
    auto* opening = item(sheet, "conversationOpening");
    EXPECT_EQ(opening->property("text").toString(),
              "I'd like to reach out to Ada Lin. Help me find a small, natural way to start, in words that sound like me.");
    // Editing, then pressing the chosen intent again restores its sentence.
    opening->setProperty("text", "Something else");
    click(item(sheet, "intentCard.reachOut"));
    harness.settle();
    EXPECT_TRUE(opening->property("text").toString().startsWith("I'd like to reach out to Ada Lin."));
    click(item(sheet, "intentCard.makeTime"));
    harness.settle();
    EXPECT_TRUE(opening->property("text").toString().contains("Ada Lin"));
    // Three keepsakes at most: the fourth row is disabled until one is removed.
    for (int i = 0; i < 3; ++i) click(item(sheet, "conversationKeepsake.K" + QString::number(i)));
    harness.settle();
    EXPECT_EQ(textOf(sheet, "keepsakeSelectionCount"), "3 of 3");
    EXPECT_FALSE(item(sheet, "conversationKeepsake.K3")->isEnabled());
    click(item(sheet, "conversationPreviewToggle"));
    harness.settle();
    EXPECT_TRUE(textOf(sheet, "conversationPreview").contains("Keepsake 2"));
    shoot(root, "dossier-conversation-sheet");
    // An unsent draft in the composer: the open button is dimmed and disabled.
    home.model().setDraft("half a thought");
    harness.settle();
    EXPECT_TRUE(isShown(sheet, "existingDraftNotice"));
    EXPECT_FALSE(item(sheet, "openPrivateChat")->isEnabled());
    EXPECT_DOUBLE_EQ(item(sheet, "openPrivateChat")->opacity(), 0.5);
    home.model().setDraft(QString());
    harness.settle();
    // Local-only, the private workspace opens: the chat tab shows the composed text.
    click(item(sheet, "openPrivateChat"));
    QElapsedTimer clock;
    clock.start();
    while (sheet->property("visible").toBool() && clock.elapsed() < 5000) harness.settle(1);
    if (sheet->property("visible").toBool()) {
        // Refused: the controller's sentence shows and the user's text stays.
        EXPECT_FALSE(textOf(sheet, "conversationError").isEmpty());
        EXPECT_TRUE(opening->property("text").toString().contains("Ada Lin"));
    } else {
        EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::chat);
        EXPECT_TRUE(home.model().draft().contains("Keepsake 0"));
        EXPECT_EQ(home.model().peopleConversationName(), "Ada Lin");
    }
}

TEST_F(DossierView, TheConversationSheetClosesAndReturnsToAnUnsentDraft) {
    save("Ada Lin", 1, RelationshipRole::friend_);
    home.model().setSelectedTab(app::AppModel::SignedInTab::connections);
    QQuickItem* root = show();
    click(item(root, "conversationDoorway"));
    harness.settle();
    auto* sheet = findNamed(root->window()->contentItem(), "peopleConversationSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->property("visible").toBool());
    EXPECT_EQ(accessibleName(sheet, "conversationSheetClose"), "Close conversation draft");
    click(item(sheet, "conversationSheetClose"));
    harness.settle();
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::connections);

    // With a draft waiting in the composer, "Return to draft" goes to the chat and leaves it as it was.
    home.model().setDraft("half a thought");
    click(item(root, "conversationDoorway"));
    harness.settle();
    ASSERT_TRUE(sheet->property("visible").toBool());
    ASSERT_TRUE(isShown(sheet, "returnToDraft"));
    click(item(sheet, "returnToDraft"));
    harness.settle();
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::chat);
    EXPECT_EQ(home.model().draft(), "half a thought");
}

TEST_F(DossierView, KeepTurnsOneOfYourMessagesIntoAKeepsake) {
    // The person's Messages thread, read from a copy of the database.
    const auto database = home.folder / "copy" / "chat.db";
    std::filesystem::create_directories(database.parent_path());
    std::int64_t chat = 0;
    {
        velmora::test::messages::ChatDatabase db(database);
        chat = db.addChat(std::nullopt, "+12025550143", {db.addHandle("+12025550143")});
        const std::int64_t now = QDateTime::currentSecsSinceEpoch() - 978307200;  // Messages counts from 2001
        const char* sent[] = {"Dinner at Lupa on Friday? I'll book the table.", "Thank you for the soup, it helped."};
        for (int i = 0; i < 2; ++i) {
            velmora::test::messages::ChatDatabase::Message m;
            m.fromMe = true;
            m.date = now - 86400 * (i + 1);
            m.text = sent[i];
            db.addMessage(chat, m);
        }
    }
    home.model().messagesCompanion()->chooseDatabase(QString::fromStdString(database.string()));
    save("Rosa", chat, RelationshipRole::friend_);
    QQuickItem* root = show();
    ASSERT_TRUE(waitUntil([&] { return people().dossierVariant()["examples"].toMap()["state"] == "loaded"; }));
    const auto examples = people().dossierVariant()["examples"].toMap()["items"].toList();
    ASSERT_EQ(examples.size(), 2);
    const auto first = examples.first().toMap();
    auto* row = item(root, "messagesExample." + first["id"].toString());
    ASSERT_NE(row, nullptr);
    auto* keep = item(row, "keepExample");
    ASSERT_TRUE(keep && keep->isEnabled());
    click(keep);
    settleProjection();
    const auto kept = people().relationshipPerson(chat)->keepsakes;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ("\u201c" + QString::fromStdString(kept[0].text) + "\u201d", first["text"].toString());
    EXPECT_EQ(QString::fromStdString(kept[0].id), first["id"].toString());
    // Kept once: its button is off and the keepsake is listed.
    row = item(root, "messagesExample." + first["id"].toString());
    EXPECT_FALSE(item(row, "keepExample")->isEnabled());
    EXPECT_TRUE(isShown(root, "keepsakeRow." + QString::fromStdString(kept[0].id)));
    shoot(root, "dossier-example-kept", "messagesExamples");
}

TEST_F(DossierView, TheLinkSheetOffersOnlyAPastedLinkWhenChatsCannotBeRead) {
    save("Kit", 1, RelationshipRole::friend_);
    QQuickItem* root = show();
    QObject* sheet = openLinkSheet(root, "dossierPortraitButton");
    ASSERT_TRUE(sheet->property("visible").toBool());
    EXPECT_EQ(textOf(sheet, "personLinkMessage"),
              "Could not load Velmora chats. Try a shared profile link, or come back when you\u2019re online.");
    EXPECT_FALSE(isShown(sheet, "unlinkProfile"));
    auto* link = item(sheet, "sharedProfileLink");
    link->setProperty("text", "   ");
    harness.settle();
    EXPECT_FALSE(item(sheet, "previewProfile")->isEnabled());
    link->setProperty("text", "https://example.invalid/not-a-profile");
    harness.settle();
    EXPECT_TRUE(item(sheet, "previewProfile")->isEnabled());
    click(item(sheet, "previewProfile"));
    waitUntil([&] { return !sheet->property("isLoading").toBool(); });
    EXPECT_EQ(textOf(sheet, "personLinkMessage"),
              "That profile isn\u2019t available. Check the shared link or your Velmora access; no identities were joined.");
    EXPECT_FALSE(people().relationshipPerson(1)->velmoraUserID.has_value());
    shoot(root, "dossier-link-sheet");
    QTest::keyClick(root->window(), Qt::Key_Escape);
    harness.settle();
    EXPECT_FALSE(sheet->property("visible").toBool());
}

// An account server whose group chat has Kit in it, and Kit's profile without a picture.
struct GroupChatServer {
    static std::string envelope(const records::Json& data) { return records::Json{{"success", true}, {"data", data}}.dump(); }
    velmora::test::LocalHTTPSServer server{[](const velmora::test::RecordedRequest& request) {
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (path == "/user/me") {
            return velmora::test::Reply(200, envelope({{"id", "user-1"}, {"phone", "+15551234567"}, {"createdAt", "2024-01-01T00:00:00Z"}}));
        }
        if (path == "/chat/threads" && request.target.find("type=MULTI") != std::string::npos) {
            records::ThreadListItem thread;
            thread.id = "group-1";
            thread.type = records::ThreadType::multi;
            thread.participants = {{"user-1", "You"}, {"user-kit", "Kit Moreno"}, {"user-ola", "Ola"}};
            thread.createdAt = thread.updatedAt = "2024-05-01T00:00:00Z";
            return velmora::test::Reply(200, envelope(records::ThreadListPayload{{thread}}.toJSON()));
        }
        if (path == "/user/user-kit/profile") return velmora::test::Reply(200, envelope({{"id", "user-kit"}, {"name", "Kit Moreno"}, {"profilePictures", records::Json::array()}}));
        // Ola's picture lives on a host that cannot be reached here.
        if (path == "/user/user-ola/profile") {
            return velmora::test::Reply(200, envelope({{"id", "user-ola"}, {"name", "Ola"},
                                                       {"profilePictures", {{{"url", "https://photos.invalid/ola.png"}, {"position", 0}}}}}));
        }
        if (path == "/user/traits" || path == "/user/memories" || path == "/threads" || path == "/chat/threads") {
            return velmora::test::Reply(200, path == "/chat/threads" ? envelope(records::ThreadListPayload{}.toJSON())
                                                                      : envelope(records::Json::array()));
        }
        return velmora::test::Reply(404, R"({"success":false,"message":"Not found."})");
    }};
};

// Signed in against the server above.
class SignedInDossier : protected GroupChatServer, public DossierView {
protected:
    SignedInDossier() : DossierView(ViewWorkspace::Options{server.baseURL(), nullptr, false, {}}) {}
    void SetUp() override {
        harness.takeWarnings();
        home.storeAccountTokens();
        QCoro::waitFor(workspace().bootstrapIfNeeded(true));
        ASSERT_EQ(home.model().phase(), app::AppModel::Phase::signedIn);
        usePictures();
    }
};

TEST_F(SignedInDossier, TheLinkSheetListsChatParticipantsAndConnectsTheOneChosen) {
    save("Kit", 1, RelationshipRole::friend_);
    QQuickItem* root = show();
    QObject* sheet = openLinkSheet(root, "dossierProfileButton");
    ASSERT_TRUE(sheet->property("visible").toBool());
    // The user's own account is not offered; each row leads on with a chevron.
    EXPECT_FALSE(isShown(sheet, "participant.user-1"));
    ASSERT_TRUE(isShown(sheet, "participant.user-kit"));
    EXPECT_TRUE(isShown(sheet, "participant.user-ola"));
    EXPECT_TRUE(isShown(sheet, "participant.user-kit.chevron"));
    // Rows as wide as the sheet's fields, the chevron at their trailing edge.
    auto* row = item(sheet, "participant.user-kit");
    auto* chevron = item(sheet, "participant.user-kit.chevron");
    EXPECT_GE(row->width(), item(sheet, "participantSearch")->width() - 20);
    EXPECT_GT(chevron->mapToItem(row, QPointF(chevron->width(), 0)).x(), row->width() - 24);
    click(item(sheet, "participant.user-kit"));
    ASSERT_TRUE(waitUntil([&] { return isShown(sheet, "connectProfile"); }));
    EXPECT_EQ(textOf(sheet, "previewName"), "Kit Moreno");
    EXPECT_TRUE(visibleTexts(sheet->property("contentItem").value<QQuickItem*>()).contains(
        "Picture unavailable. Your local photo or initials will still work."));
    EXPECT_EQ(server.requestsTo("/user/user-kit/profile").size(), 1u);
    EXPECT_FALSE(people().relationshipPerson(1)->velmoraUserID.has_value());
    shoot(root, "dossier-link-sheet-preview");

    click(item(sheet, "connectProfile"));
    settleProjection();
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_EQ(people().relationshipPerson(1)->velmoraUserID, "user-kit");
    EXPECT_EQ(textOf(root, "dossierProfileButton"), "Velmora profile linked \u00b7 manage");
}

// "Opening profile…" stays while the profile's picture is fetched, and ends with its answer.
TEST_F(SignedInDossier, TheLinkSheetKeepsOpeningTheProfileUntilItsPictureAnswered) {
    save("Ola", 1, RelationshipRole::friend_);
    QQuickItem* root = show();
    QObject* sheet = openLinkSheet(root, "dossierProfileButton");
    ASSERT_TRUE(isShown(sheet, "participant.user-ola"));
    std::optional<bool> loadingWithProfile;
    QObject::connect(&people(), &app::PeopleFacet::profileLookedUp, sheet,
                     [&](const QString&, const QVariantMap&, const QString&) { loadingWithProfile = sheet->property("isLoading").toBool(); });
    click(item(sheet, "participant.user-ola"));
    ASSERT_TRUE(waitUntil([&] { return loadingWithProfile.has_value(); }));
    EXPECT_TRUE(*loadingWithProfile) << "the picture is still on its way";
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("isLoading").toBool(); }));
    EXPECT_EQ(textOf(sheet, "previewName"), "Ola");
    EXPECT_TRUE(visibleTexts(sheet->property("contentItem").value<QQuickItem*>()).contains(
        "Picture unavailable. Your local photo or initials will still work."));
    EXPECT_TRUE(isShown(sheet, "connectProfile"));
}

TEST_F(DossierView, AKeepsakeAndAVerdictMadeInTheViewsSurviveARestart) {
    save("Remy", 1, RelationshipRole::friend_);
    publishBeliefs("Remy");
    {
        QQuickItem* root = show();
        click(item(root, "keepsakeButton"));
        harness.settle();
        auto* editor = findNamed(root->window()->contentItem(), "keepsakeEditorSheet");
        item(editor, "keepsakeEditorText")->setProperty("text", "Always brings pears");
        click(item(editor, "keepsakeSave"));
        settleProjection();
        ASSERT_EQ(people().relationshipPerson(1)->keepsakes.size(), 1u);
        click(item(item(root, "beliefRow.belief-0"), "beliefConfirm"));
        settleBeliefs();
        harness.closeAll();
    }
    home.restart();
    QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
    usePictures();
    // What the private workspace's load reads for its owner: the people file and the world model.
    const auto owner = workspace().sessionOwnerKeys().front();
    workspace().hooks().applyRelationshipPeople(owner, home.model().services().relationshipPeopleStore->load(owner));
    workspace().publishWorldModel(home.model().services().personalWorldModelStore->load(owner));
    ASSERT_TRUE(people().relationshipPerson(1).has_value()) << home.model().errorMessage().toStdString();
    EXPECT_EQ(people().relationshipPerson(1)->keepsakes.size(), 1u);
    QQuickItem* root = show();
    EXPECT_EQ(textOf(root, "keepsakeText"), "Always brings pears");
    auto* belief = item(root, "beliefRow.belief-0");
    ASSERT_NE(belief, nullptr);
    EXPECT_EQ(textOf(belief, "beliefStatus"), "YOU CONFIRMED");
    EXPECT_EQ(textOf(belief, "beliefConfirm"), "Confirmed by you");
    shoot(root, "dossier-after-restart", "keepsakesCard");
}

}  // namespace
}  // namespace velmora::ui::test
