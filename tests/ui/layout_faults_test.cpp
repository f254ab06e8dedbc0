// Layouts that once broke with long content, checked by geometry over the real controller and
// saved as screenshots: saved threads in the sidebar, the pet window with a long reply, the
// composer with a long draft, the update card's failure line and the model switcher's rows.
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

#include "app/chat/chat_facet.h"
#include "app/workspace/workspace_facet.h"
#include "records/account_payloads.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;

QQuickItem* namedItem(QObject* root, const QString& name) { return qobject_cast<QQuickItem*>(findNamed(root, name)); }

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

QString longText(int sentences) {
    QStringList out;
    for (int i = 0; i < sentences; ++i) out << QStringLiteral("Sentence %1 of a reply that goes on for a while.").arg(i + 1);
    return out.join(' ');
}

class LayoutFaults : public ::testing::Test {
protected:
    void SetUp() override {
        harness.takeWarnings();
        home.installModel(inference::LocalModelDescriptor::gemma3270M());
        home.installModel(inference::LocalModelDescriptor::qwen3_0_6B(), false);
        home.markActiveModelVerified();
        home.model().setPhase(Phase::localOnly);
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    QQuickItem* showRoot(int width, int height) {
        return harness.show("Root/RootView.qml", home.objects(), width, height);
    }
    app::AppModel& model() { return home.model(); }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home{true};
};

// Each saved thread row has its full height, below the lanes, without overlapping the next.
TEST_F(LayoutFaults, SavedThreadRowsStackBelowTheLanes) {
    model().setLocalSessions(sessions(7));
    for (const QSize size : {QSize(1180, 780), QSize(1600, 1000)}) {
        QQuickItem* root = showRoot(size.width(), size.height());
        ASSERT_NE(root, nullptr);
        harness.settle(10);
        const QRectF lane = sceneRect(namedItem(root, "local.thread.private"));
        double bottom = lane.bottom();
        int rows = 0;
        for (const QVariant& session : model().localSessions()) {
            QQuickItem* row = namedItem(root, "local.session." + session.toMap().value("id").toString());
            if (!row || !row->isVisible()) continue;
            const QRectF r = sceneRect(row);
            EXPECT_GE(r.top(), bottom) << "row " << rows << " overlaps what is above it";
            EXPECT_GE(r.height(), 50) << "row " << rows << " is squashed";
            bottom = r.bottom();
            ++rows;
        }
        EXPECT_EQ(rows, 7);
        harness.screenshot(root->window(), QStringLiteral("sidebar-saved-threads-%1").arg(size.width()));
        harness.closeAll();
    }
}

// A laptop's 768-pixel window, signed in: the sidebar lists more than one saved thread whole and
// its version card ends inside the window, without scrolling the sidebar.
TEST_F(LayoutFaults, TheSignedInSidebarAtLaptopHeightShowsThreadsAndTheVersionCard) {
    records::VelmoraUser user;
    user.id = "user-1";
    user.createdAt = "2024-01-01T00:00:00Z";
    QCoro::waitFor(model().workspace()->loadSignedInFallbackState(user));
    model().setPhase(Phase::signedIn);
    model().setLocalSessions(sessions(7));
    QVariantMap properties = home.objects();
    properties.insert("accountServerHost", "api.velmora.app");
    QQuickItem* root = harness.show("Root/RootView.qml", properties, 1366, 768);
    ASSERT_NE(root, nullptr);
    harness.settle(10);
    auto* scroll = namedItem(root, "sidebarScroll");
    ASSERT_NE(scroll, nullptr);
    const QRectF shownThreads = sceneRect(scroll);
    int whole = 0;
    for (const QVariant& session : model().localSessions()) {
        QQuickItem* row = namedItem(root, "local.session." + session.toMap().value("id").toString());
        if (row && row->isVisible() && shownThreads.contains(sceneRect(row))) ++whole;
    }
    EXPECT_GE(whole, 2);
    const QRectF version = sceneRect(namedItem(root, "updateStatusView"));
    EXPECT_LE(version.bottom(), root->window()->height());
    EXPECT_FALSE(namedItem(root, "sidebarArea")->property("interactive").toBool()) << "the sidebar fits";
    harness.screenshot(root->window(), "sidebar-signed-in-1366x768");
}

// A long reply scrolls inside the speech card; the field and Send stay whole in the window.
TEST_F(LayoutFaults, PetWindowScrollsALongReplyAndKeepsTheField) {
    model().setMessages({QVariantMap{{"id", "u1"}, {"role", "user"}, {"text", "How was my week?"}},
                         QVariantMap{{"id", "a1"}, {"role", "assistant"}, {"text", longText(12)}}});
    QVariantMap properties = home.objects();
    properties.remove("appUpdater");
    QQuickWindow* pet = harness.showWindow("App/PetWindow.qml", properties);
    ASSERT_NE(pet, nullptr);
    harness.settle(10);
    const QRectF window(0, 0, pet->width(), pet->height());
    for (const char* name : {"petComposerField", "petSendButton", "petSpeechScroll"}) {
        QQuickItem* part = namedItem(pet->contentItem(), name);
        ASSERT_NE(part, nullptr) << name;
        EXPECT_TRUE(window.contains(sceneRect(part))) << name;
    }
    auto* scroll = namedItem(pet->contentItem(), "petSpeechScroll");
    EXPECT_GT(scroll->property("contentHeight").toDouble(), scroll->height());
    harness.screenshot(pet, "pet-window-long-reply");
}

// Scrolled to its end, a long draft shows whole lines: the first visible one is not cut.
TEST_F(LayoutFaults, ComposerShowsWholeLinesOfALongDraft) {
    QQuickItem* root = showRoot(1180, 780);
    ASSERT_NE(root, nullptr);
    QStringList lines;
    for (int i = 1; i <= 12; ++i) lines << QStringLiteral("Line %1 of a long draft").arg(i);
    model().setDraft(lines.join('\n'));
    harness.settle(10);
    auto* input = namedItem(root, "composerInput");
    ASSERT_NE(input, nullptr);
    input->forceActiveFocus();
    input->setProperty("cursorPosition", input->property("length"));
    harness.settle(10);
    auto* flick = input->parentItem();
    while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
    ASSERT_NE(flick, nullptr);
    const double lineHeight = input->property("contentHeight").toDouble() / input->property("lineCount").toInt();
    const double contentY = flick->property("contentY").toDouble();
    EXPECT_GT(contentY, 0);
    const double cut = std::fmod(contentY, lineHeight);
    EXPECT_TRUE(cut < 1 || lineHeight - cut < 1) << "contentY " << contentY << " line " << lineHeight;
    EXPECT_NEAR(flick->height(), 5 * lineHeight, 1);
    harness.screenshot(root->window(), "composer-long-draft");
}

// The model switcher's rows line up: every title starts at the same x.
TEST_F(LayoutFaults, ModelSwitcherRowsLineUp) {
    QQuickItem* root = showRoot(1180, 780);
    ASSERT_NE(root, nullptr);
    click(namedItem(root, "modelSwitcher"));
    harness.settle(10);
    QList<double> starts;
    for (const char* name : {"modelRow.gemma-3-270m", "modelRow.qwen3-0.6b", "manageModels"}) {
        QQuickItem* row = namedItem(root->window()->contentItem(), name);
        if (!row) continue;
        auto* content = qvariant_cast<QQuickItem*>(row->property("contentItem"));
        ASSERT_NE(content, nullptr);
        starts << sceneRect(content).left();
    }
    ASSERT_GE(starts.size(), 2);
    for (double start : starts) EXPECT_NEAR(start, starts.first(), 0.5);
    harness.screenshot(root->window(), "model-switcher-open");
}

}  // namespace
}  // namespace velmora::ui::test
