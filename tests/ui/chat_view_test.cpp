// The chat screen offscreen over a stand-in controller: each main state is found by object
// name and saved as a screenshot under <build>/screenshots; keyboard sending; and the screen
// inside the signed-in shell over the real controller.
#include <QPointer>
#include <QQmlComponent>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

QVariantMap bubble(const QString& id, const QString& role, const QString& text, QVariantMap extra = {}) {
    extra.insert("id", id);
    extra.insert("role", role);
    extra.insert("text", text);
    return extra;
}

const char* const kLongReply =
    "## Your week, honestly\n"
    "You carried a lot, and **most of it** went well. Here is what stood out, with `one` small note.\n\n"
    "- You kept the Tuesday call even when it was hard\n"
    "- You said no to *one* thing, and that mattered\n\n"
    "3. Rest on Friday\n"
    "7. Text Mara back about [the trip](https://example.org/trip)\n\n"
    "> Small steps still count. Even the slow ones.\n\n"
    "---\n"
    "```json\n"
    "{ \"mood\": \"steady\", \"energy\": \"low but rising\", \"note\": \"this line is long enough to scroll sideways inside its block\" }\n"
    "```\n"
    "That's the read. <b>Not bold</b>, just text.";

class ChatViewStates : public ::testing::Test {
protected:
    void SetUp() override {
        harness.takeWarnings();
        QQmlComponent component(&harness.engine(),
                                QUrl::fromLocalFile(QStringLiteral(VELMORA_UI_TEST_FIXTURES "/FakeChatController.qml")));
        controller.reset(component.create());
        ASSERT_NE(controller, nullptr) << component.errorString().toStdString();
        facet = controller->property("chat").value<QObject*>();
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    QQuickItem* showChat(int width = 1000, int height = 760) {
        return harness.show("Chat/ChatView.qml", {{"appModel", QVariant::fromValue(controller.get())}}, width, height);
    }
    QVariantList calls() const { return controller->property("calls").toList(); }
    QStringList callNames() const {
        QStringList names;
        for (const QVariant& c : calls()) names << c.toList().value(0).toString();
        return names;
    }

    ViewHarness& harness = ViewHarness::shared();
    std::unique_ptr<QObject> controller;
    QObject* facet = nullptr;
};

QVariantList starterRows() {
    return {QVariantMap{{"id", "honest-read"}, {"title", "Honest read"}, {"prompt", "Give me an honest read on this, warm but direct."}, {"systemImageName", "sparkles"}},
            QVariantMap{{"id", "make-it-a-quest"}, {"title", "Make it a quest"}, {"prompt", "Quest"}, {"systemImageName", "map"}}};
}
QVariantList lensRows() {
    return {QVariantMap{{"id", "tender"}, {"title", "Tender"}, {"instruction", "warm"}, {"systemImageName", "heart"}, {"suppressesLocalThreadContext", false}, {"activeHintDetail", "Warm, steady read for the next reply."}},
            QVariantMap{{"id", "clean-slate"}, {"title", "Clean Slate"}, {"instruction", "fresh"}, {"systemImageName", "eraser"}, {"suppressesLocalThreadContext", true}, {"activeHintDetail", "Next reply ignores prior local thread memory."}}};
}

TEST_F(ChatViewStates, EmptyWithStartersAndLenses) {
    facet->setProperty("localPlaygroundStarters", starterRows());
    facet->setProperty("localReplyLenses", lensRows());
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(isShown(chat, "chatTimeline"));
    EXPECT_TRUE(isShown(chat, "composerToolsSummary"));
    EXPECT_FALSE(isShown(chat, "starterStrip"));
    click(qobject_cast<QQuickItem*>(findNamed(chat, "composerToolsToggle")));
    harness.settle();
    EXPECT_TRUE(isShown(chat, "starterStrip"));
    EXPECT_TRUE(isShown(chat, "replyLensStrip"));
    EXPECT_FALSE(isShown(chat, "disabledStateCard"));
    harness.screenshot(chat->window(), "chat-empty-starters");

    click(qobject_cast<QQuickItem*>(findNamed(chat, "starter.honest-read")));
    EXPECT_EQ(callNames().last(), "applyLocalPlaygroundStarter");
    controller->setProperty("draft", "Give me an honest read on this, warm but direct.");
    controller->setProperty("activeLocalPlaygroundStarter", starterRows().first());
    controller->setProperty("activeLocalReplyLens", lensRows().last());
    harness.settle();
    EXPECT_FALSE(isShown(chat, "starterStrip"));
    EXPECT_EQ(textOf(chat, "starterDraftHint.title"), "Starter loaded: Honest read");
    EXPECT_EQ(textOf(chat, "replyLensHint.title"), "Reply lens: Clean Slate");
    EXPECT_EQ(textOf(chat, "replyLensHint.detail"), "Next reply ignores prior local thread memory.");
    EXPECT_EQ(textOf(chat, "activeToolLabel"), "Clean Slate");  // the lens wins over the starter
    click(qobject_cast<QQuickItem*>(findNamed(chat, "starterDraftHint.clear")));
    EXPECT_EQ(controller->property("draft").toString(), "");
}

TEST_F(ChatViewStates, ConversationWithALongReplyAndDetails) {
    const QVariantMap pack{{"summary", "Used your recent notes."}, {"privacyNote", "Stayed on this device."},
                           {"intentTitle", "Reflect"}, {"depthTitle", "Deep"}, {"signalCount", 3}, {"vaultDocumentCount", 2},
                           {"items", QVariantList{QVariantMap{{"id", "i1"}, {"kind", "vaultDocument"}, {"title", "Notes"}, {"preview", "Tuesday call"}, {"destination", "models"}}}}};
    controller->setProperty("messages", QVariantList{
        bubble("s", "system", "Tolva keeps this thread **on this device**."),
        bubble("u1", "user", "How did my week go?"),
        bubble("a1", "assistant", kLongReply, {{"contextPack", pack}, {"timestamp", "2024-12-13T16:05:00Z"}}),
    });
    QQuickItem* chat = showChat(1000, 1400);
    ASSERT_NE(chat, nullptr);
    harness.settle(10);
    EXPECT_EQ(textOf(chat, "systemCaption"), "TOLVA CONTEXT");
    for (const char* block : {"replyHeading", "replyParagraph", "replyBulletedList", "replyNumberedList", "replyQuote", "replyDivider", "replyCode"})
        EXPECT_TRUE(isShown(chat, block)) << block;
    EXPECT_EQ(textOf(chat, "codeLanguage"), "JSON");
    EXPECT_EQ(textOf(chat, "numberBadge"), "1");
    auto* code = qobject_cast<QQuickItem*>(findNamed(chat, "codeScroller"));
    ASSERT_NE(code, nullptr);
    EXPECT_GT(code->property("contentWidth").toDouble(), code->width());  // scrolls sideways, not wrapped

    click(qobject_cast<QQuickItem*>(findNamed(chat, "chatToolsToggle")));
    auto* reveal = qobject_cast<QQuickItem*>(findNamed(chat, "chatToolsReveal"));
    ASSERT_NE(reveal, nullptr);
    EXPECT_TRUE(reveal->property("motionRunning").toBool());  // the panel opens over 0.18 s
    harness.settle();
    EXPECT_FALSE(reveal->property("motionRunning").toBool());
    EXPECT_TRUE(isShown(chat, "chatToolsPanel"));
    // The panel's own content can still be laying out when the motion ends; the reveal follows it.
    auto* panel = qobject_cast<QQuickItem*>(findNamed(chat, "chatToolsPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reveal->height() == panel->height(); }, 5000))
        << reveal->height() << " against " << panel->height();
    EXPECT_TRUE(textOf(chat, "timelineStamp").startsWith("DEC 13"));
    click(qobject_cast<QQuickItem*>(findNamed(chat, "utility.details")));
    harness.settle();
    EXPECT_EQ(textOf(chat, "assistantDetailsLabel"), "Used context 5");
    click(qobject_cast<QQuickItem*>(findNamed(chat, "assistantDetailsToggle")));
    harness.settle(10);
    EXPECT_TRUE(isShown(chat, "detailsUsedContext"));
    harness.screenshot(chat->window(), "chat-long-reply");
}

TEST_F(ChatViewStates, StreamingShowsTheWritingStatusAndStop) {
    controller->setProperty("messages", QVariantList{bubble("u1", "user", "Tell me something kind."),
                                                     bubble("a1", "assistant", "", {{"modelThinking", "Thinking about warmth."}})});
    controller->setProperty("isSendingMessage", true);
    controller->setProperty("localReplyStartedAt", QDateTime::currentDateTime().addSecs(-25));
    controller->setProperty("activeThinkingSummary", "Reading the thread locally.");
    facet->setProperty("canSendMessages", false);
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    harness.settle();
    EXPECT_EQ(textOf(chat, "thinkingHeader"), "THINKING STREAM");
    EXPECT_TRUE(isShown(chat, "writingStatusCard"));
    EXPECT_EQ(textOf(chat, "writingTitle"), QString::fromUtf8("Starting your on-device model\u2026"));
    EXPECT_TRUE(textOf(chat, "writingDetail").startsWith("Taking longer than usual."));
    EXPECT_TRUE(isShown(chat, "stopLocalReply"));
    EXPECT_FALSE(isShown(chat, "disabledStateCard"));

    controller->setProperty("localReplyHasOutput", true);
    controller->setProperty("messages", QVariantList{bubble("u1", "user", "Tell me something kind."),
                                                     bubble("a1", "assistant", "You showed up **today**, and")});
    harness.settle();
    EXPECT_TRUE(isShown(chat, "assistantMessageContent"));
    EXPECT_EQ(textOf(chat, "writingTitle"), QString::fromUtf8("Tolva is writing\u2026"));
    harness.screenshot(chat->window(), "chat-streaming");
    click(qobject_cast<QQuickItem*>(findNamed(chat, "stopLocalReply")));
    EXPECT_EQ(callNames().last(), "stop");
}

// The bubbles the timeline has made, by message id.
std::map<QString, QPointer<QQuickItem>> bubblesOf(QQuickItem* timeline) {
    std::map<QString, QPointer<QQuickItem>> found;
    auto* content = timeline->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems())
        if (child->objectName() == QLatin1String("messageBubble"))
            found.emplace(child->property("message").toMap().value("id").toString(), child);
    return found;
}

TEST_F(ChatViewStates, JumpingToTheEndKeepsTheBubblesAlreadyMade) {
    QVariantList messages;
    for (int i = 0; i < 60; ++i)
        messages.push_back(bubble(QString::number(i), i % 2 ? "assistant" : "user",
                                  QStringLiteral("Message %1, a line or two of ordinary words.").arg(i)));
    controller->setProperty("messages", messages);
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    harness.settle(10);
    auto* timeline = qobject_cast<QQuickItem*>(findNamed(chat, "chatTimeline"));
    ASSERT_NE(timeline, nullptr);
    auto made = bubblesOf(timeline);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(timeline->property("atYEnd").toBool());  // opened at its end

    // Earlier bubbles made again: destroyed while kept, or made for the first time.
    const auto remade = [&](const QString& except) {
        int count = 0;
        for (const auto& [id, item] : bubblesOf(timeline)) {
            if (id == except) continue;
            const auto known = made.find(id);
            if (known == made.end() || known->second != item) ++count;
        }
        return count;
    };
    messages.push_back(bubble("reply", "assistant", QString()));
    controller->setProperty("messages", messages);
    // A short way to the end is eased; settling waits for the motion to end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return timeline->property("motionRunning").toBool(); }, 2000));
    harness.settle(10);
    EXPECT_FALSE(timeline->property("motionRunning").toBool());
    EXPECT_EQ(remade("reply"), 0);
    EXPECT_TRUE(timeline->property("atYEnd").toBool());

    made = bubblesOf(timeline);
    QString reply;
    for (int token = 0; token < 16; ++token) {
        reply += QStringLiteral("word%1 ").arg(token) + (token % 4 == 3 ? "\n\n" : "");
        messages.back() = bubble("reply", "assistant", reply);
        controller->setProperty("messages", messages);
        harness.settle(1);
    }
    harness.settle(10);
    EXPECT_EQ(remade("reply"), 0);
    EXPECT_TRUE(timeline->property("atYEnd").toBool());
}

TEST_F(ChatViewStates, DisabledCardLeadsToModels) {
    controller->setProperty("localModelStatus", QVariantMap{{"kind", "notInstalled"}, {"modelID", "gemma3n-e2b"}});
    facet->setProperty("canSendMessages", false);
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(isShown(chat, "disabledStateCard"));
    EXPECT_EQ(textOf(chat, "disabledSendMessage"), "Download a local model to chat privately.");
    EXPECT_EQ(textOf(chat, "modelSwitcherSubtitle"), "Open Models");
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(chat, "sendMessage"))->isEnabled());
    harness.screenshot(chat->window(), "chat-disabled");
    click(qobject_cast<QQuickItem*>(findNamed(chat, "viewModels")));
    EXPECT_EQ(controller->property("selectedTab").toInt(), 3);

    // On the server reply path the card names the reason only.
    controller->setProperty("selectedConversationSource", "VELMORA");
    controller->setProperty("selectedVelmoraReplyPath", 1);
    harness.settle();
    EXPECT_FALSE(isShown(chat, "viewModels"));
    EXPECT_EQ(textOf(chat, "modelSwitcherTitle"), "Remote Tolva");
}

TEST_F(ChatViewStates, RecoveryCardOffersTheWaysOut) {
    controller->setProperty("messages", QVariantList{bubble("u1", "user", "Hello?"), bubble("a1", "assistant", "Partial")});
    controller->setProperty("localRecoveryState", QVariantMap{{"message", "Tolva stopped before finishing this reply."},
                                                              {"detail", "runtime error 7"}, {"canRetryWithVelmora", false}});
    controller->setProperty("assistantWarning", "Local generation failed: out of memory.");
    controller->setProperty("shouldOfferSaferRuntimePreset", true);
    controller->setProperty("deviceCapabilitySnapshot", QVariantMap{{"memoryGB", 8.0}, {"availableStorageGB", 50.0}});
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(isShown(chat, "recoveryCard"));
    EXPECT_EQ(textOf(chat, "recoveryMessage"), "Tolva stopped before finishing this reply.");
    EXPECT_TRUE(isShown(chat, "privateRetryRow"));
    click(qobject_cast<QQuickItem*>(findNamed(chat, "moreRecoveryOptions.toggle")));
    click(qobject_cast<QQuickItem*>(findNamed(chat, "technicalDetails.toggle")));
    harness.settle();
    EXPECT_TRUE(isShown(chat, "recovery.fresh"));
    EXPECT_TRUE(isShown(chat, "recovery.safer"));
    EXPECT_FALSE(isShown(chat, "recovery.velmora"));
    EXPECT_FALSE(isShown(chat, "checkCard"));
    harness.screenshot(chat->window(), "chat-recovery");
    click(qobject_cast<QQuickItem*>(findNamed(chat, "recovery.safer")));
    EXPECT_EQ(calls().last().toList(), (QVariantList{"applyRuntimePreset", "safe16e"}));
    click(qobject_cast<QQuickItem*>(findNamed(chat, "recovery.private")));
    EXPECT_EQ(callNames().last(), "retryPrivate");
    // The warning the card already tells is not offered as a status pill.
    click(qobject_cast<QQuickItem*>(findNamed(chat, "chatToolsToggle")));
    harness.settle();
    EXPECT_FALSE(isShown(chat, "utility.status"));
}

TEST_F(ChatViewStates, ModelSwitcherOpenListsInstalledModels) {
    controller->setProperty("installedSelectableLocalModels",
                            QVariantList{QVariantMap{{"id", "gemma3n-e2b"}, {"displayName", "Gemma 3n E2B"}, {"runtimeSupport", "experimentalOnMac"}},
                                         QVariantMap{{"id", "qwen3-1.7b"}, {"displayName", "Qwen3 1.7B"}, {"runtimeSupport", "experimentalOnIOS"}}});
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(textOf(chat, "modelSwitcherTitle"), "Private Tolva");
    EXPECT_EQ(textOf(chat, "modelSwitcherSubtitle"), QString::fromUtf8("Basic check passed \u00B7 on this device"));
    click(qobject_cast<QQuickItem*>(findNamed(chat, "modelSwitcher")));
    harness.settle(10);
    auto* active = qobject_cast<QQuickItem*>(findNamed(chat->window()->contentItem(), "modelRow.gemma3n-e2b"));
    auto* other = qobject_cast<QQuickItem*>(findNamed(chat->window()->contentItem(), "modelRow.qwen3-1.7b"));
    ASSERT_NE(active, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(active->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    harness.screenshot(chat->window(), "chat-model-switcher-open");
    click(other);
    EXPECT_EQ(callNames().last(), "activateLocalModel");
}

TEST_F(ChatViewStates, ReturnSendsShiftReturnAddsALineAndComposingCommits) {
    controller->setProperty("draft", "Hello");
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    auto* input = qobject_cast<QQuickItem*>(findNamed(chat, "composerInput"));
    ASSERT_NE(input, nullptr);
    input->forceActiveFocus();
    QTest::keyClick(chat->window(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(chat->window(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(callNames().contains("send"));
    EXPECT_EQ(controller->property("draft").toString().count('\n'), 2);
    QTest::keyClick(chat->window(), Qt::Key_Return);
    EXPECT_EQ(callNames().count("send"), 1);
    QTest::keyClick(chat->window(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(callNames().count("send"), 2);

    // A blank draft is not sent from the keyboard.
    controller->setProperty("draft", "  ");
    QTest::keyClick(chat->window(), Qt::Key_Return);
    EXPECT_EQ(callNames().count("send"), 2);

    // Return while an input method is composing commits the text and does not send.
    controller->setProperty("draft", "");
    QInputMethodEvent preedit(QStringLiteral("nihon"), {});
    QCoreApplication::sendEvent(input, &preedit);
    ASSERT_TRUE(input->property("inputMethodComposing").toBool());
    QTest::keyClick(chat->window(), Qt::Key_Return);
    EXPECT_EQ(callNames().count("send"), 2);
}

TEST(ChatViewInShell, TheSignedInShellShowsTheChatOverTheController) {
    ViewHarness& harness = ViewHarness::shared();
    harness.takeWarnings();
    ViewWorkspace home;
    home.model().setPhase(app::AppModel::Phase::localOnly);
    home.model().setMessages({bubble("1", "system", "Tolva keeps this **private**."), bubble("2", "user", "hi"),
                              bubble("3", "assistant", "Hello! Here is a list:\n- one\n- two")});
    QVariantMap properties = home.objects();
    properties.insert("accountServerHost", "api.velmora.app");
    QQuickItem* root = harness.show("Root/RootView.qml", properties, 1180, 780);
    ASSERT_NE(root, nullptr);
    harness.settle();
    EXPECT_TRUE(isShown(root, "chatView"));
    EXPECT_TRUE(isShown(root, "replyBulletedList"));
    EXPECT_TRUE(isShown(root, "disabledStateCard"));  // no model, no profile yet
    harness.screenshot(root->window(), "chat-in-shell");
    harness.closeAll();
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

}  // namespace
}  // namespace velmora::ui::test
