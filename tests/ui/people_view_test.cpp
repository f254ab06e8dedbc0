// The people screen over the real controller: its main states, pressing nodes, rows and
// buttons by object name, and screenshots at the main window's two sizes.
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QCoroTask>
#include <gtest/gtest.h>

#include "app/people/people_facet.h"
#include "app/workspace/workspace_facet.h"
#include "people/circular_portrait_item.h"
#include "people/relationship_links_item.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using relationships::RelationshipRole;

// The people screen's widths beside the sidebar, at the main window's two sizes.
constexpr int kNarrowWidth = 1180 - 258, kNarrowHeight = 780;
constexpr int kWideWidth = 1600 - 258, kWideHeight = 1000;

class PeopleView : public ::testing::Test {
protected:
    void SetUp() override {
        harness.takeWarnings();
        QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
        people().photoReferences =
            std::make_shared<relationships::RelationshipPhotoReferenceService>(home.folder / "Pictures");
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }

    app::PeopleFacet& people() const { return *home.model().people(); }
    void save(const std::string& name, std::int64_t conversation, std::optional<RelationshipRole> role,
              std::vector<std::string> photos = {}) {
        ASSERT_TRUE(people().saveRelationshipPerson(name, {}, conversation, photos, role))
            << home.model().errorMessage().toStdString();
        // Set up as stored: a save asked before the owner's people are read waits for them.
        QCoro::waitFor(people().settlePeopleSaves());
    }
    QQuickItem* show(int width = kNarrowWidth, int height = kNarrowHeight) {
        return harness.show("People/ConnectionsView.qml", home.objects(), width, height);
    }
    // Runs the event loop until the projection has settled and the views have caught up.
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
    QQuickItem* item(QQuickItem* root, const QString& name) { return qobject_cast<QQuickItem*>(findNamed(root, name)); }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home;
};

TEST_F(PeopleView, NoPeopleShowsLoadingThenTheEmptyCardWhoseButtonOpensTheMessagesSource) {
    QQuickItem* root = show();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(people().screenShown());
    settleProjection();
    // Shown again: a refresh is pending and nobody is known yet. The refresh waits for its
    // debounce timer, held here until the loading state has been looked at, however slowly the
    // machine runs.
    auto* debounce = people().findChild<QTimer*>("peopleProjectionDebounce");
    ASSERT_NE(debounce, nullptr);
    people().setScreenShown(false);
    people().setScreenShown(true);
    ASSERT_TRUE(debounce->isActive());
    debounce->stop();
    harness.settle(1);
    EXPECT_TRUE(isShown(root, "loadingPeopleState"));
    EXPECT_TRUE(isShown(root, "peopleGatheringNote"));
    EXPECT_EQ(textOf(root, "relationshipCanvasCaption"), "Gathering the threads…");
    harness.screenshot(root->window(), "people-loading");
    EXPECT_TRUE(people().isPreparingProjection());

    debounce->start(0);
    settleProjection();
    EXPECT_FALSE(isShown(root, "loadingPeopleState"));
    EXPECT_FALSE(isShown(root, "peopleGatheringNote"));
    EXPECT_TRUE(isShown(root, "emptyPeopleState"));
    EXPECT_FALSE(isShown(root, "peopleDirectoryAndPerson"));
    EXPECT_EQ(textOf(root, "relationshipCanvasCaption"), "Your constellation begins with one person");
    EXPECT_EQ(qobject_cast<people::RelationshipLinksItem*>(findNamed(root, "relationshipLinks"))->nodes().size(), 0);
    EXPECT_TRUE(visibleTexts(root).contains("Start with one source"));
    EXPECT_TRUE(visibleTexts(root).contains("Private on this computer"));
    harness.screenshot(root->window(), "people-empty");

    // Below the fold at this size: pressed through its accessible action, as a screen reader would.
    QMetaObject::invokeMethod(item(root, "addFirstPersonButton"), "clicked");
    EXPECT_TRUE(people().isShowingMessagesSource());
    people().setShowingMessagesSource(false);
    click(item(root, "peopleAddPersonButton"));
    EXPECT_TRUE(people().isShowingMessagesSource());
    // The companion opens as a modal sheet over the screen; closed, the screen answers again.
    harness.settle();
    EXPECT_TRUE(isShown(root->window()->contentItem(), "messagesCompanionView"));
    people().setShowingMessagesSource(false);
    harness.settle();
    EXPECT_FALSE(isShown(root->window()->contentItem(), "messagesCompanionView"));
    click(item(root, "peopleSourcesButton"));
    EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::profile);
}

TEST_F(PeopleView, TheMessagesSheetSaysWhatItAddsAndItsDoneOrEscapeClosesIt) {
    const struct {
        int width, height;
        const char* name;
    } sizes[] = {{1180, 780, "people-messages-sheet"}, {1600, 1000, "people-messages-sheet-wide"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        QQuickItem* root = show(size.width, size.height);
        ASSERT_NE(root, nullptr);
        settleProjection();
        QQuickItem* window = root->window()->contentItem();
        click(item(root, "peopleAddPersonButton"));
        harness.settle();
        ASSERT_TRUE(isShown(window, "messagesSourceTopBar"));
        EXPECT_EQ(textOf(window, "messagesSourceTitle"), "Add a local relationship signal");
        EXPECT_EQ(textOf(window, "messagesSourceSubtitle"), "Messages is one optional source for your people.");
        EXPECT_EQ(textOf(window, "messagesSourceDoneButton"), "Done");
        EXPECT_EQ(findNamed(window, "messagesSourceDoneButton")->property("symbol"), "checkmark");
        // One "Done": the companion inside the sheet has no close button of its own.
        EXPECT_EQ(visibleTexts(window).count("Done"), 1);
        EXPECT_TRUE(isShown(window, "messagesCompanionView"));
        // The bar sits above the companion, across the sheet's width.
        QQuickItem* bar = item(window, "messagesSourceTopBar");
        QQuickItem* companion = item(window, "messagesCompanionView");
        EXPECT_LT(bar->mapToScene({0, bar->height()}).y(), companion->mapToScene({0, 0}).y() + 2);
        EXPECT_GE(bar->width(), companion->width());
        harness.screenshot(root->window(), size.name);

        click(item(window, "messagesSourceDoneButton"));
        harness.settle();
        EXPECT_FALSE(people().isShowingMessagesSource());
        EXPECT_FALSE(isShown(window, "messagesCompanionView"));
        EXPECT_FALSE(isShown(window, "messagesSourceTopBar"));

        // Opened again, Escape closes it as well.
        click(item(root, "peopleAddPersonButton"));
        harness.settle();
        ASSERT_TRUE(people().isShowingMessagesSource());
        ASSERT_TRUE(isShown(window, "messagesSourceTopBar"));
        QTest::keyClick(root->window(), Qt::Key_Escape);
        harness.settle();
        EXPECT_FALSE(people().isShowingMessagesSource());
        EXPECT_FALSE(isShown(window, "messagesCompanionView"));
        harness.closeAll();
    }
}

TEST_F(PeopleView, OnePersonIsSelectedOnTheCanvasAndInTheDirectory) {
    save("Ana María", 1, RelationshipRole::friend_);
    QQuickItem* root = show();
    settleProjection();
    const QString id = people().selectedPersonID();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(isShown(root, "relationshipNode." + id));
    EXPECT_TRUE(isShown(root, "personDirectoryRow." + id));
    EXPECT_EQ(textOf(root, "selectedPersonName"), "Ana María");
    EXPECT_EQ(textOf(root, "selectedPersonRole"), "Friend");
    EXPECT_EQ(textOf(root, "relationshipNodeCaption"), "friend");
    EXPECT_EQ(textOf(root, "personInitials"), "AM");
    EXPECT_EQ(textOf(root, "peopleGroupTitle"), "Friends");
    EXPECT_EQ(textOf(root, "peopleGroupCount"), "1");
    EXPECT_TRUE(visibleTexts(root).contains("Choose what Tolva can use"));
    auto* links = qobject_cast<people::RelationshipLinksItem*>(findNamed(root, "relationshipLinks"));
    ASSERT_EQ(links->nodes().size(), 1);
    // One node at (0.20, 0.50) of the canvas, joined by a confirmed (wider) line.
    auto* canvas = item(root, "relationshipCanvas");
    const auto node = links->nodes()[0].toMap();
    EXPECT_NEAR(node["x"].toDouble(), 0.2 * canvas->width(), 0.01);
    EXPECT_NEAR(node["y"].toDouble(), 0.5 * canvas->height(), 0.01);
    EXPECT_TRUE(node["confirmed"].toBool());
    EXPECT_EQ(links->drawnSegments(), 1);
    harness.screenshot(root->window(), "people-one-person");
}

TEST_F(PeopleView, ManyPeopleAcrossGroupsAndPressingANodeOrARowSelects) {
    save("Rowan", 1, RelationshipRole::currentRomantic);
    save("Bea Okafor", 2, RelationshipRole::friend_);
    save("Cy", 3, RelationshipRole::friend_);
    save("Dana", 4, RelationshipRole::coworker);
    save("Élodie Durand", 5, RelationshipRole::family);
    save("李小龙", 6, std::nullopt);
    save("Ольга", 7, RelationshipRole::other);
    save("Jordan Alexander Whitfield-Castellanos", 8, std::nullopt);
    QQuickItem* root = show(kWideWidth, kWideHeight);
    settleProjection();
    ASSERT_EQ(people().projectedPeople().size(), 8u);
    // The canvas shows the first five only.
    EXPECT_EQ(qobject_cast<people::RelationshipLinksItem*>(findNamed(root, "relationshipLinks"))->drawnSegments(), 5);
    for (const char* group : {"romantic", "friends", "coworkers", "family", "needsReview"}) {
        EXPECT_TRUE(isShown(root, QStringLiteral("peopleGroup.") + group)) << group;
    }
    harness.screenshot(root->window(), "people-many-wide");

    // Pressing the third node selects that person everywhere.
    const auto& projected = people().projectedPeople();
    const QString third = QString::fromStdString(projected[2].id);
    click(item(root, "relationshipNode." + third));
    harness.settle();
    EXPECT_EQ(people().selectedPersonID(), third);
    EXPECT_EQ(textOf(root, "selectedPersonName"), QString::fromStdString(projected[2].name));
    // A directory row of someone past the fifth node: selected, and no node is highlighted.
    const QString seventh = QString::fromStdString(projected[6].id);
    click(item(root, "personDirectoryRow." + seventh));
    harness.settle();
    EXPECT_EQ(people().selectedPersonID(), seventh);
    for (const auto& node : people().canvasPeopleVariant()) {
        EXPECT_FALSE(item(root, "relationshipNode." + node.toMap()["id"].toString())->property("selected").toBool());
    }
    // Return on a focused node selects it too.
    auto* first = item(root, "relationshipNode." + QString::fromStdString(projected[0].id));
    first->forceActiveFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(first, &press);
    EXPECT_EQ(people().selectedPersonID().toStdString(), projected[0].id);

    home.model().setSelectedTab(app::AppModel::SignedInTab::connections);
    harness.closeAll();
    QQuickItem* narrow = show();
    settleProjection();
    harness.screenshot(narrow->window(), "people-many-narrow");
    // Scrolled to the end: the directory and the selected person below the hero.
    auto* flick = qvariant_cast<QQuickItem*>(findNamed(narrow, "peopleScroll")->property("contentItem"));
    ASSERT_NE(flick, nullptr);
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
    harness.settle();
    EXPECT_TRUE(isShown(narrow, "personDirectoryRow." + QString::fromStdString(projected.back().id)));
    harness.screenshot(narrow->window(), "people-many-narrow-directory");
}

// A role chosen in the dossier moves that person's row to the new group; the other rows and the
// canvas nodes are the same items as before, not rebuilt.
TEST_F(PeopleView, ARoleChosenMovesOneRowAndKeepsTheOthers) {
    save("Ana", 1, RelationshipRole::friend_);
    save("Bo", 2, RelationshipRole::friend_);
    save("Cy", 3, RelationshipRole::coworker);
    QQuickItem* root = show(kWideWidth, kWideHeight);
    settleProjection();
    const auto rowOf = [&](std::int64_t conversation) {
        return item(root, "personDirectoryRow." + QString::fromStdString(people().relationshipPerson(conversation)->id));
    };
    const auto nodeOf = [&](std::int64_t conversation) {
        return item(root, "relationshipNode." + QString::fromStdString(people().relationshipPerson(conversation)->id));
    };
    // The group a row stands in: the nearest "peopleGroup." item above it.
    const auto groupOf = [](QQuickItem* row) {
        for (auto* up = row ? row->parentItem() : nullptr; up; up = up->parentItem()) {
            if (up->objectName().startsWith("peopleGroup.")) return up->objectName();
        }
        return QString();
    };
    QPointer<QQuickItem> ana = rowOf(1), cy = rowOf(3), anaNode = nodeOf(1), cyNode = nodeOf(3);
    ASSERT_TRUE(ana && rowOf(2) && cy && anaNode && cyNode);
    EXPECT_EQ(groupOf(rowOf(2)), "peopleGroup.friends");

    click(rowOf(2));
    harness.settle();
    click(item(root, "roleMenuButton"));
    harness.settle();
    QMetaObject::invokeMethod(findNamed(root->window()->contentItem(), "roleChoice.family"), "triggered");
    QCoro::waitFor(people().settlePeopleSaves());
    settleProjection();

    EXPECT_EQ(people().relationshipPerson(2)->relationshipRole, RelationshipRole::family);
    EXPECT_EQ(groupOf(rowOf(2)), "peopleGroup.family");
    EXPECT_EQ(textOf(item(root, "peopleGroup.friends"), "peopleGroupCount"), "1");
    EXPECT_EQ(rowOf(1), ana.data());
    EXPECT_EQ(rowOf(3), cy.data());
    EXPECT_EQ(nodeOf(1), anaNode.data());
    EXPECT_EQ(nodeOf(3), cyNode.data());
    EXPECT_EQ(nodeOf(2)->property("text").toString(), "Bo, family");
    EXPECT_TRUE(rowOf(2)->property("selected").toBool());
}

TEST_F(PeopleView, TabWalksTheHeaderTheHeroTheNodesAndThenTheRowsInReadingOrder) {
    save("Rowan", 1, RelationshipRole::currentRomantic);
    save("Bea", 2, RelationshipRole::friend_);
    QQuickItem* root = show();
    settleProjection();
    QQuickWindow* window = root->window();
    item(root, "peopleSourcesButton")->forceActiveFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 7; ++i) {
        order.append(window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString());
        QTest::keyClick(window, Qt::Key_Tab);
    }
    const auto& projected = people().projectedPeople();
    const QString firstNode = "relationshipNode." + QString::fromStdString(projected[0].id);
    const QString lastRow =
        "personDirectoryRow." + people().directoryVariant().last().toMap()["people"].toList().first().toMap()["id"].toString();
    EXPECT_EQ(order.mid(0, 4), QStringList({"peopleSourcesButton", "peopleAddPersonButton", "peopleHeroButton", firstNode}))
        << order.join(" > ").toStdString();
    EXPECT_TRUE(order.indexOf(lastRow) > order.indexOf(firstNode)) << order.join(" > ").toStdString();
    // Return on the focused hero button opens the sources.
    item(root, "peopleHeroButton")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::profile);
}

TEST_F(PeopleView, PortraitsShowWhenLoadedAndInitialsWhenMissingOrFailed) {
    // A photo from the pictures folder, and a person linked to an account whose profile cannot
    // be fetched (the account server address leads nowhere).
    std::filesystem::create_directories(home.folder / "Pictures");
    QImage photo(64, 64, QImage::Format_RGB32);
    photo.fill(QColor(80, 140, 200));
    ASSERT_TRUE(photo.save(QString::fromStdString((home.folder / "Pictures" / "kai.png").string())));
    const auto photoID = people().photoReferences->localIdentifier(home.folder / "Pictures" / "kai.png");
    save("Kai", 1, RelationshipRole::friend_, {photoID});
    save("Lena", 2, RelationshipRole::family);
    const auto saved = people().relationshipPerson(2);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(people().linkVelmoraProfile(QString::fromStdString(saved->id), "user-lena"));
    QQuickItem* root = show();
    settleProjection();
    const auto kai = people().relationshipPerson(1)->id, lena = people().relationshipPerson(2)->id;
    auto* kaiNode = item(root, "relationshipNode." + QString::fromStdString(kai));
    auto* lenaNode = item(root, "relationshipNode." + QString::fromStdString(lena));
    ASSERT_TRUE(kaiNode && lenaNode);
    EXPECT_TRUE(qobject_cast<people::CircularPortraitItem*>(findNamed(kaiNode, "personPortrait"))->isReady());
    EXPECT_FALSE(isShown(kaiNode, "personInitials"));
    EXPECT_FALSE(qobject_cast<people::CircularPortraitItem*>(findNamed(lenaNode, "personPortrait"))->isReady());
    EXPECT_EQ(textOf(lenaNode, "personInitials"), "L");
    EXPECT_TRUE(isShown(lenaNode, "personInitials"));
    harness.screenshot(root->window(), "people-portraits");
}

TEST_F(PeopleView, TheShellShowsThePeopleScreenOnItsTab) {
    QVariantMap properties = home.objects();
    properties.insert("accountServerHost", "api.velmora.app");
    home.model().setPhase(app::AppModel::Phase::signedIn);
    home.model().setSelectedTab(app::AppModel::SignedInTab::connections);
    QQuickItem* root = harness.show("Root/RootView.qml", properties, 1180, 780);
    ASSERT_NE(root, nullptr);
    harness.settle();
    EXPECT_TRUE(isShown(root, "connectionsView"));
    EXPECT_FALSE(isShown(root, "local.placeholder.connections"));
    EXPECT_TRUE(people().screenShown());
    QObject* screen = findNamed(root, "connectionsView");
    people().setShowingMessagesSource(true);
    harness.settle();
    const auto sheetShown = [&] {
        auto* sheet = findNamed(root->window()->contentItem(), "messagesCompanionSheet");
        return sheet && sheet->property("visible").toBool();
    };
    EXPECT_TRUE(sheetShown());
    home.model().setSelectedTab(app::AppModel::SignedInTab::chat);
    harness.settle();
    EXPECT_FALSE(people().screenShown());  // leaving the tab hides the screen, and its sheet
    EXPECT_FALSE(isShown(root, "connectionsView"));
    EXPECT_FALSE(sheetShown());

    // Coming back shows the same screen again, projecting once more.
    home.model().setSelectedTab(app::AppModel::SignedInTab::connections);
    harness.settle();
    EXPECT_TRUE(isShown(root, "connectionsView"));
    EXPECT_EQ(findNamed(root, "connectionsView"), screen);
    EXPECT_TRUE(people().screenShown());
    EXPECT_TRUE(sheetShown());
}

// "Sources" and the hero button take the user to the profile page's sources, imports and privacy
// controls: the layer is open and its heading in view, at both window sizes.
TEST_F(PeopleView, SourcesAndTheHeroButtonLandOnTheOpenSourcesLayer) {
    QVariantMap properties = home.objects();
    properties.insert("accountServerHost", "api.velmora.app");
    home.model().setPhase(app::AppModel::Phase::signedIn);
    for (const QSize size : {QSize(1180, 780), QSize(1600, 1000)}) {
        for (const char* button : {"peopleSourcesButton", "peopleHeroButton"}) {
            const QString where = QStringLiteral("%1 at %2x%3").arg(button).arg(size.width()).arg(size.height());
            home.model().setSelectedTab(app::AppModel::SignedInTab::connections);
            QQuickItem* root = harness.show("Root/RootView.qml", properties, size.width(), size.height());
            ASSERT_NE(root, nullptr);
            settleProjection();
            click(item(root, button));
            harness.settle(10);
            EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::profile) << where.toStdString();
            EXPECT_FALSE(home.model().profileOpensSources());
            QQuickItem* layer = item(root, "profile.dataTools");
            QQuickItem* toggle = item(root, "profile.dataTools.toggle");
            ASSERT_TRUE(layer && toggle) << where.toStdString();
            EXPECT_TRUE(isShown(root, "profile.dataTools.content")) << where.toStdString();
            EXPECT_EQ(textOf(root, "profile.dataTools.subtitle"), "Hide the setup layer");
            // Its heading stands at the top of the page's view, whole.
            QQuickItem* view = layer->parentItem();
            while (view && !view->inherits("QQuickFlickable")) view = view->parentItem();
            ASSERT_NE(view, nullptr);
            const QRectF shown = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
            const QRectF heading = toggle->mapRectToScene(QRectF(0, 0, toggle->width(), toggle->height()));
            EXPECT_TRUE(shown.contains(heading)) << where.toStdString();
            EXPECT_LT(heading.top() - shown.top(), shown.height() / 4) << where.toStdString();
            EXPECT_GT(view->property("contentY").toDouble(), 0) << where.toStdString();
            harness.screenshot(root->window(), QStringLiteral("people-%1-opens-sources-%2x%3")
                                                   .arg(button).arg(size.width()).arg(size.height()));
            harness.closeAll();
        }
    }
    // Reaching the profile any other way opens it as usual, with the layer closed.
    home.model().setSelectedTab(app::AppModel::SignedInTab::chat);
    QQuickItem* root = harness.show("Root/RootView.qml", properties, 1180, 780);
    home.model().setSelectedTab(app::AppModel::SignedInTab::profile);
    harness.settle(10);
    EXPECT_FALSE(isShown(root, "profile.dataTools.content"));
}

}  // namespace
}  // namespace velmora::ui::test
