// The main window on a laptop: at 1366x704 (a 768-pixel screen less its panel and title bar)
// and at the minimum size, every page's controls can be reached and are whole once scrolled
// to; at the default size the sidebar's threads show whole rows and what the chat tools open is
// in view. Saved as screenshots.
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "app/chat/chat_facet.h"
#include "ui/desktop_windows.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;
using Tab = app::AppModel::SignedInTab;

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

class WindowFit : public ::testing::Test {
protected:
    void SetUp() override {
        harness.takeWarnings();
        home.installModel(inference::LocalModelDescriptor::gemma3270M());
        home.markActiveModelVerified();
        home.model().setLocalSessions(sessions(7));
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    QQuickItem* showRoot(QSize size) { return harness.show("Root/RootView.qml", home.objects(), size.width(), size.height()); }
    QQuickItem* named(QQuickItem* root, const char* name) {
        auto* found = qobject_cast<QQuickItem*>(findNamed(root->window()->contentItem(), name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home{true};
};

TEST_F(WindowFit, TheWindowsMinimumFitsALaptopScreen) {
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", home.objects());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->minimumWidth(), 1120);
    EXPECT_EQ(window->minimumHeight(), 640);
}

// Every page, in the guest workspace and signed in, at a laptop's size and at the minimum.
TEST_F(WindowFit, EveryPagesControlsAreReachableAndWhole) {
    const struct {
        Phase phase;
        Tab tab;
        const char* name;
    } pages[] = {
        {Phase::localOnly, Tab::chat, "chat"},          {Phase::localOnly, Tab::models, "models"},
        {Phase::signedIn, Tab::chat, "chat-signed-in"}, {Phase::signedIn, Tab::profile, "profile"},
        {Phase::signedIn, Tab::connections, "people"},  {Phase::signedIn, Tab::wallet, "wallet"},
    };
    for (const QSize size : {QSize(1366, 704), QSize(1120, 640)}) {
        for (const auto& page : pages) {
            const QString where = QStringLiteral("%1 at %2x%3").arg(page.name).arg(size.width()).arg(size.height());
            home.model().setPhase(page.phase);
            home.model().setSelectedTab(page.tab);
            QQuickItem* root = showRoot(size);
            ASSERT_NE(root, nullptr) << where.toStdString();
            harness.settle(10);
            if (page.tab == Tab::chat) {
                // The chat with both tool panels open and the presets shown.
                click(named(root, "chatToolsToggle"));
                harness.settle(10);
                click(named(root, "utility.runtime"));
                harness.settle(10);
                click(named(root, "composerToolsToggle"));
                harness.settle(10);
            }
            harness.screenshot(root->window(), QStringLiteral("window-fit-%1-%2x%3").arg(page.name).arg(size.width()).arg(size.height()));
            const QStringList cut = cutOffControls(root);
            EXPECT_EQ(cut, QStringList()) << where.toStdString();
            harness.closeAll();
        }
    }
}

// At the default size the threads show whole rows above the status card, and the runtime pill's
// presets, opened, are in view in the chat tools panel.
TEST_F(WindowFit, TheDefaultSizeShowsWholeThreadRowsAndWhatThePillOpens) {
    home.model().setPhase(Phase::signedIn);
    QQuickItem* root = showRoot(QSize(1180, 780));
    ASSERT_NE(root, nullptr);
    harness.settle(10);
    QQuickItem* threads = named(root, "sidebarScroll");
    ASSERT_NE(threads, nullptr);
    const QRectF viewport = sceneRect(threads);
    int whole = 0;
    for (const QVariant& session : home.model().localSessions()) {
        auto* row = qobject_cast<QQuickItem*>(findNamed(root, "local.session." + session.toMap().value("id").toString()));
        if (!row || !row->isVisible()) continue;
        const QRectF r = sceneRect(row);
        if (!r.intersects(viewport)) continue;
        EXPECT_TRUE(viewport.contains(r.adjusted(0.5, 0.5, -0.5, -0.5))) << "a saved thread's row is cut: " << r.y() << " to "
                                                                        << r.bottom() << " in " << viewport.bottom();
        ++whole;
    }
    EXPECT_GE(whole, 1);
    EXPECT_LE(viewport.bottom(), sceneRect(named(root, "privacyStatus")).top());

    click(named(root, "chatToolsToggle"));
    harness.settle(10);
    click(named(root, "utility.runtime"));
    harness.settle(10);
    QQuickItem* panel = named(root, "chatToolsReveal");
    ASSERT_NE(panel, nullptr);
    const QRectF shown = sceneRect(panel);
    for (const char* chip : {"preset.deeperReplies", "preset.balanced", "preset.fast", "preset.safe16e"}) {
        QQuickItem* item = named(root, chip);
        ASSERT_NE(item, nullptr) << chip;
        EXPECT_TRUE(shown.contains(sceneRect(item))) << chip << " is not in view";
    }
    // The panel shows its rows whole: it is as tall as its content, or scrolls within the room it has.
    harness.screenshot(root->window(), "chat-tools-presets-default-size");
}

// The main window opens at what the screen's work area holds, with room for its title bar.
TEST(WindowOpening, TheDefaultSizeShrinksToTheWorkAreaButNotBelowTheMinimum) {
    const QSize wanted(1180, 780), minimum(1120, 640);
    struct Case {
        QRect workArea;
        QSize expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1048), wanted},            // a large screen: as designed
        {QRect(0, 27, 1366, 741), QSize(1180, 701)},  // a 768-pixel laptop with a top panel
        {QRect(0, 0, 1280, 680), QSize(1180, 640)},   // shorter than the minimum allows: the minimum
        {QRect(0, 0, 1024, 768), QSize(1120, 728)},   // too narrow: the width stays the minimum
        {QRect(), wanted},                            // no work area known
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fittedWindowSize(wanted, minimum, c.workArea), c.expected)
            << c.workArea.width() << "x" << c.workArea.height();
    }
}

}  // namespace
}  // namespace velmora::ui::test
