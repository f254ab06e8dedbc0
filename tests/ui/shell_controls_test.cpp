// Each control of the shell, the chat tools and the pet window, pressed as a user would over the
// real controller: the press must change the controller's state, not only what is shown.
#include <QAccessible>
#include <QAnimationDriver>
#include <QEasingCurve>
#include <QQuickWindow>
#include <QTest>
#include <QVariantAnimation>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/chat/chat_facet.h"
#include "app/models/models_facet.h"
#include "app/workspace/workspace_facet.h"
#include "vault/local_data_vault.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;
using Tab = app::AppModel::SignedInTab;


class ShellControls : public ::testing::Test {
protected:
    void SetUp() override {
        harness.takeWarnings();
        home.installModel(inference::LocalModelDescriptor::gemma3270M());
        QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    QQuickItem* showRoot(int width = 1180, int height = 780) {
        QVariantMap properties = home.objects();
        properties.insert("accountServerHost", "api.velmora.app");
        return harness.show("Root/RootView.qml", properties, width, height);
    }
    app::AppModel& model() { return home.model(); }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home{true};
};

TEST_F(ShellControls, NewChatStartsAFreshConversation) {
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    model().setDraft("half a thought");
    model().setSelectedTab(Tab::models);
    harness.settle();
    model().setSelectedTab(Tab::chat);
    click(item(root, "local.thread.new"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().draft().isEmpty(); }, 5000));
    EXPECT_EQ(model().selectedTab(), Tab::chat);
}

// The accessible names and descriptions under the window, to tell what a screen reader reads.
QStringList accessibleTexts(QAccessibleInterface* iface, int depth = 0) {
    QStringList out;
    if (!iface || depth > 64) return out;
    out << iface->text(QAccessible::Name) + " | " + iface->text(QAccessible::Description);
    for (int i = 0; i < iface->childCount(); ++i) out << accessibleTexts(iface->child(i), depth + 1);
    return out;
}

// The saved conversation's row appears laid out under the lanes (not over the heading), is read
// by its name, and a new chat leaves nothing of the old conversation for a screen reader.
TEST_F(ShellControls, TheSavedConversationRowIsLaidOutAndANewChatLeavesNothingBehind) {
    QAccessible::setActive(true);
    for (auto [width, height] : {std::pair{1180, 780}, std::pair{1600, 1000}}) {
        QQuickItem* root = showRoot(width, height);
        ASSERT_NE(root, nullptr);
        harness.settle();
        QVariantMap user{{"id", "u1"}, {"role", "user"}, {"text", "Hello little Tolva"}};
        QVariantMap reply{{"id", "a1"}, {"role", "assistant"}, {"text", "Hello! How was your day?"}};
        model().setMessages({user, reply});
        model().setLocalSessions(sessions(1));
        model().setActiveLocalSessionID("session-0");
        harness.settle(10);
        auto* row = item(root, "local.session.session-0");
        auto* lane = item(root, "local.thread.private");
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->isVisible());
        EXPECT_GT(row->width(), lane->width() - 1);
        EXPECT_GE(row->mapToScene({0, 0}).y(), lane->mapToScene({0, lane->height()}).y());
        harness.screenshot(root->window(), QStringLiteral("sidebar-saved-conversation-%1").arg(width));
        const QString title = model().localSessions().at(0).toMap().value("title").toString();
        EXPECT_TRUE(accessibleTexts(QAccessible::queryAccessibleInterface(root->window())).join("\n").contains(title));

        click(item(root, "local.thread.new"));
        const auto read = [&] { return accessibleTexts(QAccessible::queryAccessibleInterface(root->window())).join("\n"); };
        // The fresh conversation follows work on a worker, which a loaded machine delays.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !read().contains("Hello little Tolva"); }, 10000)) << width;
        harness.settle(10);
        EXPECT_FALSE(read().contains("Hello little Tolva")) << width;
        EXPECT_FALSE(read().contains("How was your day")) << width;
        harness.closeAll();
    }
}

TEST_F(ShellControls, ASavedThreadMovedToTheTopKeepsTheOtherRows) {
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    model().setLocalSessions(sessions(3));
    harness.settle(10);
    QObject* first = findNamed(root, "local.session.session-0");
    QObject* second = findNamed(root, "local.session.session-1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // The third thread saved again: it goes to the top with its new title.
    QVariantList moved = sessions(3);
    QVariantMap saved = moved.takeLast().toMap();
    saved.insert("title", "Thread 3, saved again");
    moved.prepend(saved);
    model().setLocalSessions(moved);
    harness.settle(10);
    EXPECT_EQ(findNamed(root, "local.session.session-0"), first);
    EXPECT_EQ(findNamed(root, "local.session.session-1"), second);
    const auto top = [&](const char* id) {
        return item(root, QStringLiteral("local.session.%1").arg(QLatin1String(id)))->mapToScene({0, 0}).y();
    };
    EXPECT_LT(top("session-2"), top("session-0"));
    EXPECT_LT(top("session-0"), top("session-1"));
    EXPECT_TRUE(visibleTexts(root).join("\n").contains("Thread 3, saved again"));
}

TEST_F(ShellControls, CheckPrivateChatStartsTheReplyCheck) {
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    harness.settle();
    ASSERT_TRUE(isShown(root, "checkCard"));
    bool started = false;
    QObject::connect(&model(), &app::AppModel::isBenchmarkingLocalModelChanged, root,
                     [&] { started = started || model().isBenchmarkingLocalModel(); });
    click(item(root, "checkPrivateChat"));
    EXPECT_TRUE(started);
    // The stub service cannot answer: the check ends and is recorded as failed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model().isBenchmarkingLocalModel(); }, 15000));
    EXPECT_FALSE(model().modelBenchmarks().isEmpty());
}

TEST_F(ShellControls, PresetChipsApplyTheirPreset) {
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(item(root, "chatToolsToggle"), nullptr);
    click(item(root, "chatToolsToggle"));
    harness.settle();
    ASSERT_NE(item(root, "utility.runtime"), nullptr);
    click(item(root, "utility.runtime"));
    harness.settle();
    harness.screenshot(root->window(), "runtime-presets");
    for (const QString preset : {"fast", "deeperReplies", "balanced"}) {
        auto* chip = item(root, "preset." + preset);
        ASSERT_NE(chip, nullptr) << preset.toStdString();
        click(chip);
        harness.settle();
        EXPECT_TRUE(chip->property("selected").toBool()) << preset.toStdString();
        EXPECT_TRUE(model().models()->runtimePresetHeadline().endsWith(" active")) << preset.toStdString();
    }
    EXPECT_FALSE(item(root, "preset.fast")->property("selected").toBool());

    // Gemma 4 E2B stores a pressed preset with the prefill chunk it takes (128 for three of
    // them): each still reads as itself, never "Custom".
    home.installModel(inference::LocalModelDescriptor::gemma4E2B());
    model().models()->refreshLocalModelStatus();
    harness.settle();
    for (const auto& [preset, title] : {std::pair{"safe16e", "Safe"}, std::pair{"balanced", "Balanced"},
                                        std::pair{"fast", "Fast"}, std::pair{"deeperReplies", "Depth"}}) {
        click(item(root, QStringLiteral("preset.") + preset));
        harness.settle();
        EXPECT_TRUE(item(root, QStringLiteral("preset.") + preset)->property("selected").toBool()) << preset;
        EXPECT_EQ(textOf(root, "utility.runtime"), title) << preset;
    }
    EXPECT_EQ(model().models()->localRuntimeSettingsValue().cpuPrefillChunkSize, 1024);
    click(item(root, "preset.safe16e"));
    harness.settle();
    EXPECT_EQ(model().models()->localRuntimeSettingsValue().cpuPrefillChunkSize, 128);
    harness.screenshot(root->window(), "runtime-presets-gemma4-e2b-safe");
}

TEST_F(ShellControls, ThreadListKnowsTheSoloThread) {
    model().setPhase(Phase::signedIn);
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    const auto subtitle = [&] { return findNamed(root, "local.thread.velmora")->property("subtitle").toString(); };
    EXPECT_EQ(subtitle(), "Needs a Velmora solo thread");
    model().workspace()->soloThreadId = "solo-1";
    emit model().chat()->chatStateChanged();
    harness.settle();
    EXPECT_EQ(subtitle(), "Synced Velmora solo thread");
}

vault::LocalDataVault sampleVault() {
    vault::LocalDataVault vault;
    vault.ownerKey = "guest";
    vault.syncedAt = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) -
                     std::chrono::minutes(5);
    vault::LocalDataVaultSourceBackup read;
    read.id = "local-tolva-read";
    read.kind = vault::LocalDataVaultSourceKind::tolvaRead;
    read.title = "Tolva's read";
    read.summary = "Steady, curious, keeps promises.";
    read.recordCount = 3;
    read.documentCount = 2;
    read.interpretedTraits = std::vector<vault::LocalTolvaTrait>{{"t1", "Curious", 0.83, "Asks follow-up questions.", {}}};
    vault::LocalDataVaultSourceBackup chats;
    chats.id = "local-chatgpt";
    chats.kind = vault::LocalDataVaultSourceKind::localChatGPT;
    chats.title = "ChatGPT export";
    chats.summary = "120 conversations.";
    chats.recordCount = 120;
    chats.documentCount = 40;
    vault.sources = {read, chats};
    return vault;
}

TEST_F(ShellControls, ContextRailShowsTheVaultTheModelAndTheSignals) {
    home.workspace->appModel().workspace()->publishVault(sampleVault());
    QQuickItem* root = showRoot(1600, 1000);
    ASSERT_NE(root, nullptr);
    click(item(root, "local.chat.context-toggle"));
    harness.settle();
    ASSERT_TRUE(isShown(root, "contextRail"));
    const QStringList texts = visibleTexts(item(root, "contextRail"));
    EXPECT_TRUE(texts.contains("2 sources \u2022 42 queryable docs \u2022 123 backed-up records")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Gemma 3 270M") || texts.join("|").contains("270M")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("ChatGPT export"));
    EXPECT_TRUE(texts.contains("Curious"));
    EXPECT_FALSE(texts.contains(QString::fromUtf8(" \u2022 ")));
    EXPECT_FALSE(model().chat()->localRetrievalSummary().isEmpty());
    EXPECT_TRUE(texts.contains(model().chat()->localRetrievalSummary()));
    EXPECT_FALSE(isShown(root, "railVaultEmpty"));
    harness.screenshot(root->window(), "context-rail-with-vault");
}

// Animation time that moves only when the test moves it, so a motion is checked at known points
// of its progress however slowly the machine runs. Installed for its lifetime; an endless animation
// keeps it running throughout, since each time the animation system starts a clock it takes up the
// wall time that passed meanwhile.
class ManualAnimationClock final : public QAnimationDriver {
public:
    ManualAnimationClock() {
        install();
        keepRunning_.setStartValue(0.0);
        keepRunning_.setEndValue(1.0);
        keepRunning_.setDuration(1000);
        keepRunning_.setLoopCount(-1);
        keepRunning_.start();
        QCoreApplication::processEvents();
        step(0);
    }
    ~ManualAnimationClock() override {
        keepRunning_.stop();
        uninstall();
    }
    qint64 elapsed() const override { return now_; }
    // Moves every running animation on by ms and lets bindings and layouts take the new values.
    void step(int ms) {
        now_ += ms;
        advance();
        QCoreApplication::processEvents();
    }

protected:
    // The animation system reads the time since the driver started.
    void start() override {
        now_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 now_ = 0;
    QVariantAnimation keepRunning_;
};

// The rail moves in from the trailing edge and fades in as it opens, and back out as it closes,
// over the panels' 0.18 s ease-in-out; the chat beside it gives and takes back the room.
TEST_F(ShellControls, ContextRailMovesAndFadesInAndOut) {
    QQuickItem* root = showRoot();
    ASSERT_NE(root, nullptr);
    harness.settle();
    auto* shell = item(root, "signedInShell");
    auto* pane = item(root, "detailPane");
    auto* column = item(root, "contextRailColumn");
    auto* frame = item(root, "contextRailFrame");
    auto* chat = item(root, "chatView");
    auto* motion = findNamed(root, "contextRailMotion");
    ASSERT_TRUE(shell && pane && column && frame && chat && motion);
    EXPECT_EQ(motion->property("duration").toInt(), 180);
    EXPECT_EQ(motion->property("easing").value<QEasingCurve>().type(), QEasingCurve::InOutQuad);
    EXPECT_FALSE(column->isVisible());
    EXPECT_EQ(chat->width(), pane->width());

    ManualAnimationClock clock;
    const auto frameLeft = [&] { return frame->mapToItem(pane, QPointF(0, 0)).x(); };
    // Steps the clock 10 ms at a time until the view comes to rest: the rail's opacity only ever
    // moves one way, half-way through its motion (ease-in-out) it is about half open and partly
    // in, and it ends after the motion's 180 ms.
    const auto followMotion = [&](bool opening) {
        double last = column->opacity();
        int elapsed = 0;
        int railEnded = 0;
        while (inMotion(root) && elapsed < 1000) {
            clock.step(10);
            // The layout gives the rail its width at its next polish.
            EXPECT_TRUE(QQuickTest::qWaitForPolish(root->window()));
            elapsed += 10;
            if (!railEnded && !column->property("motionRunning").toBool()) railEnded = elapsed;
            const double now = column->opacity();
            EXPECT_TRUE(opening ? now >= last : now <= last) << last << " then " << now << " at " << elapsed << " ms";
            last = now;
            if (elapsed == 90) {
                EXPECT_GT(column->opacity(), 0.2) << (opening ? "opening" : "closing");
                EXPECT_LT(column->opacity(), 0.8) << (opening ? "opening" : "closing");
                EXPECT_TRUE(column->isVisible());
                EXPECT_GT(column->width(), 0);
                EXPECT_LT(column->width(), 300);
            }
        }
        EXPECT_GE(railEnded, 180) << "the motion ended early";
        EXPECT_LE(railEnded, 190) << "the motion ran late";
        harness.settle();
    };

    for (int round = 0; round < 2; ++round) {
        click(item(root, "local.chat.context-toggle"));
        EXPECT_TRUE(shell->property("showsChatContext").toBool());
        EXPECT_TRUE(column->property("motionRunning").toBool()) << "the rail appears at once";
        followMotion(true);
        EXPECT_TRUE(column->isVisible());
        EXPECT_DOUBLE_EQ(column->opacity(), 1.0);
        EXPECT_EQ(column->width(), 300);
        EXPECT_DOUBLE_EQ(frameLeft(), pane->width() - 300);
        EXPECT_EQ(chat->width(), pane->width() - 301);
        if (round == 0) harness.screenshot(root->window(), "context-rail-open");

        click(item(root, "local.chat.context-toggle"));
        EXPECT_FALSE(shell->property("showsChatContext").toBool());
        EXPECT_TRUE(column->isVisible()) << "the rail leaves at once instead of moving out";
        EXPECT_TRUE(column->property("motionRunning").toBool());
        followMotion(false);
        EXPECT_FALSE(column->isVisible());
        EXPECT_EQ(chat->width(), pane->width());
    }
}

TEST_F(ShellControls, PetReturnSendsTheTextInsteadOfLosingIt) {
    QVariantMap properties = home.objects();
    properties.remove("appUpdater");
    QQuickWindow* pet = harness.showWindow("App/PetWindow.qml", properties);
    ASSERT_NE(pet, nullptr);
    auto* field = item(pet->contentItem(), "petComposerField");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    for (const char key : std::string("hello pet")) QTest::keyClick(pet, key);
    QTest::keyClick(pet, Qt::Key_Return);
    const auto sent = [&] {
        for (const QVariant& m : model().messages())
            if (m.toMap().value("role") == "user" && m.toMap().value("text") == "hello pet") return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(sent, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model().isSendingMessage(); }, 15000));
}

// With one menu open, one click on another title opens that one.
TEST_F(ShellControls, OneClickMovesFromOneMenuToTheNext) {
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", home.objects());
    ASSERT_NE(window, nullptr);
    harness.settle();
    QList<QQuickItem*> titles;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* node) {
        if (node->inherits("QQuickMenuBarItem") && node->isVisible()) titles.append(node);
        for (QQuickItem* child : node->childItems()) collect(child);
    };
    collect(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem());
    ASSERT_EQ(titles.size(), 2);
    const auto menuOf = [](QQuickItem* title) { return title->property("menu").value<QObject*>(); };
    const auto pressTitle = [&](QQuickItem* title) {
        QTest::mouseClick(window, Qt::LeftButton, {}, title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint());
        harness.settle();
    };
    pressTitle(titles[0]);
    ASSERT_TRUE(menuOf(titles[0])->property("visible").toBool());
    pressTitle(titles[1]);
    EXPECT_TRUE(menuOf(titles[1])->property("visible").toBool()) << "the second title took two clicks";
    EXPECT_FALSE(menuOf(titles[0])->property("visible").toBool());
}

}  // namespace
}  // namespace velmora::ui::test
