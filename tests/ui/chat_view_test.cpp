// The chat screen offscreen over the real controller with a model whose file is present (the
// inference service is a stub): each main state is found by object name and saved as a
// screenshot under <build>/screenshots; presses change the controller's state; keyboard sending;
// and the screen inside the signed-in shell.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "view_harness.h"
#include "view_workspace.h"
#include "app/chat/chat_facet.h"
#include "app/models/models_facet.h"
#include "app/workspace/workspace_facet.h"
#include "inference/local_model_store.h"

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
        home.installModel(inference::LocalModelDescriptor::gemma3270M());
        home.installModel(inference::LocalModelDescriptor::qwen3_0_6B(), false);
        QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
        home.markActiveModelVerified();
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    QQuickItem* showChat(int width = 1000, int height = 760) {
        return harness.show("Chat/ChatView.qml", {{"appModel", QVariant::fromValue(&model())}}, width, height);
    }
    app::AppModel& model() { return home.model(); }
    app::ChatFacet& chatFacet() { return *home.model().chat(); }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home{true};
};

TEST_F(ChatViewStates, EmptyWithStartersAndLenses) {
    QQuickItem* chat = showChat(1000, 1000);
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

    click(qobject_cast<QQuickItem*>(findNamed(chat, "lens.clean-slate")));
    EXPECT_EQ(model().activeLocalReplyLens().toMap().value("id"), "clean-slate");
    harness.settle();
    click(qobject_cast<QQuickItem*>(findNamed(chat, "starter.honest-read")));
    EXPECT_EQ(model().draft(), "Give me an honest read on this, warm but direct.");
    EXPECT_EQ(model().activeLocalPlaygroundStarter().toMap().value("id"), "honest-read");
    harness.settle();
    EXPECT_FALSE(isShown(chat, "starterStrip"));
    EXPECT_EQ(textOf(chat, "starterDraftHint.title"), "Starter loaded: Honest read");
    EXPECT_EQ(textOf(chat, "replyLensHint.title"), "Reply lens: Clean Slate");
    EXPECT_EQ(textOf(chat, "replyLensHint.detail"), "Next reply ignores prior local thread memory.");
    EXPECT_EQ(textOf(chat, "activeToolLabel"), "Clean Slate");  // the lens wins over the starter
    click(qobject_cast<QQuickItem*>(findNamed(chat, "starterDraftHint.clear")));
    EXPECT_EQ(model().draft(), "");
}

// With the chat tools and the reply tools open, a starter loaded and a lens chosen, the panels
// grow to their content while the conversation keeps a few lines; they scroll beyond that.
TEST_F(ChatViewStates, ToolPanelsGrowToTheirContentAndLeaveTheConversationAFewLines) {
    for (auto [width, height] : {std::pair{1180, 780}, std::pair{1600, 1000}}) {
        QQuickItem* chat = showChat(width, height);
        ASSERT_NE(chat, nullptr);
        harness.settle();
        click(item(chat, "chatToolsToggle"));
        harness.settle();
        click(item(chat, "composerToolsToggle"));
        harness.settle();
        click(item(chat, "lens.tender"));
        harness.settle();
        click(item(chat, "starter.honest-read"));
        harness.settle(10);
        ASSERT_TRUE(isShown(chat, "chatToolsPanel"));
        ASSERT_TRUE(isShown(chat, "replyLensHint"));
        // The stored check of the active model counts, as after a restart.
        EXPECT_EQ(textOf(chat, "activeThreadLaneSubtitle"), "Basic local check passed");
        auto* timeline = item(chat, "chatTimeline");
        ASSERT_NE(timeline, nullptr);
        EXPECT_GE(timeline->height(), 140 - 1) << width;
        // On a tall window the chat tools show all their rows, unscrolled.
        if (height >= 1000) {
            auto* reveal = item(chat, "chatToolsReveal");
            auto* panel = item(chat, "chatToolsPanel");
            ASSERT_TRUE(reveal && panel);
            EXPECT_NEAR(reveal->height(), panel->height(), 1) << width;
        }
        harness.screenshot(chat->window(), QStringLiteral("chat-both-tools-%1").arg(width));
        harness.closeAll();
    }
}

TEST_F(ChatViewStates, ConversationWithALongReplyAndDetails) {
    const QVariantMap pack{{"summary", "Used your recent notes."}, {"privacyNote", "Stayed on this device."},
                           {"intentTitle", "Reflect"}, {"depthTitle", "Deep"}, {"signalCount", 3}, {"vaultDocumentCount", 2},
                           {"items", QVariantList{QVariantMap{{"id", "i1"}, {"kind", "vaultDocument"}, {"title", "Notes"}, {"preview", "Tuesday call"}, {"destination", "models"}}}}};
    model().setMessages(QVariantList{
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
    model().setMessages(QVariantList{bubble("u1", "user", "Tell me something kind."),
                                                     bubble("a1", "assistant", "", {{"modelThinking", "Thinking about warmth."}})});
    model().setIsSendingMessage(true);
    model().setLocalReplyStartedAt(QDateTime::currentDateTime().addSecs(-25));
    model().setActiveThinkingSummary("Reading the thread locally.");
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    harness.settle();
    EXPECT_EQ(textOf(chat, "thinkingHeader"), "THINKING STREAM");
    EXPECT_TRUE(isShown(chat, "writingStatusCard"));
    EXPECT_EQ(textOf(chat, "writingTitle"), QString::fromUtf8("Starting your on-device model\u2026"));
    EXPECT_TRUE(textOf(chat, "writingDetail").startsWith("Taking longer than usual."));
    EXPECT_TRUE(isShown(chat, "stopLocalReply"));
    EXPECT_FALSE(isShown(chat, "disabledStateCard"));

    model().setLocalReplyHasOutput(true);
    model().setMessages(QVariantList{bubble("u1", "user", "Tell me something kind."),
                                                     bubble("a1", "assistant", "You showed up **today**, and")});
    harness.settle();
    EXPECT_TRUE(isShown(chat, "assistantMessageContent"));
    EXPECT_EQ(textOf(chat, "writingTitle"), QString::fromUtf8("Tolva is writing\u2026"));
    harness.screenshot(chat->window(), "chat-streaming");
    EXPECT_TRUE(qobject_cast<QQuickItem*>(findNamed(chat, "stopLocalReply"))->isEnabled());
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
    model().setMessages(messages);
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
    model().setMessages(messages);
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
        model().setMessages(messages);
        harness.settle(1);
    }
    harness.settle(10);
    EXPECT_EQ(remade("reply"), 0);
    EXPECT_TRUE(timeline->property("atYEnd").toBool());
}

TEST_F(ChatViewStates, AnotherThreadOpensAtItsEndInItsFirstFrame) {
    const auto thread = [](const QString& prefix) {
        QVariantList messages;
        for (int i = 0; i < 200; ++i)
            messages.push_back(bubble(prefix + QString::number(i), i % 2 ? "assistant" : "user",
                                      QStringLiteral("Message %1, a line or two of ordinary words.").arg(i)));
        return messages;
    };
    model().setMessages(thread("a"));
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    harness.settle(10);
    auto* timeline = qobject_cast<QQuickItem*>(findNamed(chat, "chatTimeline"));
    ASSERT_NE(timeline, nullptr);

    model().setMessages(thread("b"));
    harness.settle(1);
    // Placed at the end in its first frame, and not holding on to the bubble of its first message.
    EXPECT_TRUE(timeline->property("atYEnd").toBool());
    const auto made = bubblesOf(timeline);
    EXPECT_TRUE(made.count("b199"));
    EXPECT_FALSE(made.count("b0"));
    EXPECT_FALSE(made.count("a199"));
}

TEST_F(ChatViewStates, ARightClickCopiesTheMessageAsStored) {
    model().setMessages(QVariantList{bubble("u1", "user", "Call **Mara** back"),
                                     bubble("a1", "assistant", "Tonight, after *dinner*.")});
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    harness.settle(10);
    for (const char* name : {"userTextBubble", "assistantReply"}) {
        auto* text = item(chat, name);
        ASSERT_NE(text, nullptr) << name;
        QGuiApplication::clipboard()->setText("something else");
        const QPointF centre = text->mapToScene({text->width() / 2, text->height() / 2});
        QTest::mouseClick(chat->window(), Qt::RightButton, Qt::NoModifier, centre.toPoint());
        harness.settle(2);
        auto* copy = qobject_cast<QQuickItem*>(findNamed(text, "copyMessage"));
        ASSERT_NE(copy, nullptr) << name;
        EXPECT_TRUE(copy->isVisible()) << name;
        click(copy);
        harness.settle(2);
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QString(name) == "userTextBubble" ? "Call **Mara** back" : "Tonight, after *dinner*.");
    }
}

TEST_F(ChatViewStates, DisabledCardLeadsToModels) {
    std::filesystem::remove_all(home.folder / "models");
    model().models()->refreshLocalModelStatus();
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(isShown(chat, "disabledStateCard"));
    EXPECT_EQ(textOf(chat, "disabledSendMessage"), chatFacet().disabledSendMessage());
    EXPECT_EQ(textOf(chat, "modelSwitcherSubtitle"), "Open Models");
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(chat, "sendMessage"))->isEnabled());
    harness.screenshot(chat->window(), "chat-disabled");
    click(qobject_cast<QQuickItem*>(findNamed(chat, "viewModels")));
    EXPECT_EQ(model().selectedTab(), app::AppModel::SignedInTab::models);

    // On the server reply path the card names the reason only.
    model().setSelectedConversationSource("VELMORA");
    model().setSelectedVelmoraReplyPath(app::AppModel::VelmoraReplyPath::velmoraTolva);
    harness.settle();
    EXPECT_FALSE(isShown(chat, "viewModels"));
    EXPECT_EQ(textOf(chat, "modelSwitcherTitle"), "Remote Tolva");
}

TEST_F(ChatViewStates, RecoveryCardOffersTheWaysOut) {
    // Settings that match no preset: the card offers safer ones.
    model().models()->setRuntimeValue("contextWindowTokens", 1536);
    model().setMessages({bubble("u1", "user", "Hello?"), bubble("a1", "assistant", "Partial")});
    chatFacet().setRecoveryState(app::chat::LocalRecoveryState{"Tolva stopped before finishing this reply.", "runtime error 7", false});
    model().setAssistantWarning("Local generation failed: out of memory.");
    ASSERT_TRUE(model().models()->shouldOfferSaferRuntimePreset());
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
    // The warning the card already tells is not offered as a status pill.
    click(qobject_cast<QQuickItem*>(findNamed(chat, "chatToolsToggle")));
    harness.settle();
    EXPECT_FALSE(isShown(chat, "utility.status"));

    click(qobject_cast<QQuickItem*>(findNamed(chat, "recovery.safer")));
    EXPECT_FALSE(model().models()->shouldOfferSaferRuntimePreset());
    EXPECT_NE(model().models()->runtimePresetHeadline(), "Custom tuning active");
}

TEST_F(ChatViewStates, RecoveryCardSwitchesToTheFallbackModel) {
    model().setMessages({bubble("u1", "user", "Hello?"), bubble("a1", "assistant", "Partial")});
    chatFacet().setRecoveryState(app::chat::LocalRecoveryState{"Tolva stopped before finishing this reply.", std::nullopt, false});
    const QVariant fallback = model().models()->recommendedFallbackLocalModelValue();
    ASSERT_TRUE(fallback.isValid());
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    click(qobject_cast<QQuickItem*>(findNamed(chat, "moreRecoveryOptions.toggle")));
    harness.settle();
    click(qobject_cast<QQuickItem*>(findNamed(chat, "recovery.fallback")));
    EXPECT_EQ(model().models()->activeLocalModelID(), fallback.toMap().value("id").toString());
}

TEST_F(ChatViewStates, ModelSwitcherActivatesTheModelPicked) {
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(textOf(chat, "modelSwitcherTitle"), "Private Tolva");
    EXPECT_EQ(textOf(chat, "modelSwitcherSubtitle"), QString::fromUtf8("Basic check passed \u00B7 on this device"));
    click(qobject_cast<QQuickItem*>(findNamed(chat, "modelSwitcher")));
    harness.settle(10);
    const QString activeID = QString::fromStdString(inference::LocalModelDescriptor::gemma3270M().id);
    const QString otherID = QString::fromStdString(inference::LocalModelDescriptor::qwen3_0_6B().id);
    auto* active = qobject_cast<QQuickItem*>(findNamed(chat->window()->contentItem(), "modelRow." + activeID));
    auto* other = qobject_cast<QQuickItem*>(findNamed(chat->window()->contentItem(), "modelRow." + otherID));
    ASSERT_NE(active, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(active->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    harness.screenshot(chat->window(), "chat-model-switcher-open");
    click(other);
    EXPECT_EQ(model().models()->activeLocalModelID(), otherID);
}

// The active row's caption names the preset in force, for a model the user added as much as for
// one of the catalog's; settings of the user's own read as the model being active.
TEST_F(ChatViewStates, SwitcherCaptionNamesThePresetOfAddedModelsToo) {
    auto added = inference::LocalModelDescriptor::qwen3_0_6B();
    added.id = "someone-tiny-chat";
    added.displayName = "Tiny chat";
    added.fileName = "tiny-chat.gguf";
    model().services().localModelStore->upsertCustomDescriptor(added);
    home.installModel(added, false);
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    click(qobject_cast<QQuickItem*>(findNamed(chat, "modelSwitcher")));
    harness.settle(10);
    const auto caption = [&](const std::string& id) {
        QObject* row = findNamed(chat->window()->contentItem(), "modelRow." + QString::fromStdString(id));
        return row ? row->property("caption").toString() : QString("no row");
    };
    struct Case {
        std::string model;
        QString preset;  // empty: the user's own settings
        QString caption;
    };
    const std::string catalog = inference::LocalModelDescriptor::gemma3270M().id;
    const Case cases[] = {
        {catalog, "fast", "Fast active"},           {catalog, "", "Active now"},
        {added.id, "fast", "Fast active"},          {added.id, "balanced", "Balanced active"},
        {added.id, "deeperReplies", "Depth active"}, {added.id, "", "Active now"},
    };
    for (const auto& c : cases) {
        model().models()->activate(QString::fromStdString(c.model));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return model().models()->activeLocalModelID().toStdString() == c.model; }, 5000));
        model().models()->applyPreset(c.preset.isEmpty() ? "balanced" : c.preset);
        if (c.preset.isEmpty()) model().models()->setCreativity(0.37);
        harness.settle();
        EXPECT_EQ(caption(c.model), c.caption) << c.model << " " << c.preset.toStdString();
    }
}

TEST_F(ChatViewStates, ReturnSendsShiftReturnAddsALineAndComposingCommits) {
    const auto userMessages = [&] {
        int count = 0;
        for (const QVariant& m : model().messages()) count += m.toMap().value("role") == "user";
        return count;
    };
    const auto settled = [&] { return QTest::qWaitFor([&] { return !chatFacet().turnInProgress(); }, 15000); };
    model().setDraft("Hello");
    QQuickItem* chat = showChat();
    ASSERT_NE(chat, nullptr);
    auto* input = qobject_cast<QQuickItem*>(findNamed(chat, "composerInput"));
    ASSERT_NE(input, nullptr);
    input->forceActiveFocus();
    QTest::keyClick(chat->window(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(chat->window(), Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(userMessages(), 0);
    EXPECT_EQ(model().draft().count('\n'), 2);
    QTest::keyClick(chat->window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return userMessages() == 1; }, 5000));
    ASSERT_TRUE(settled());

    model().setDraft("Again");
    input->forceActiveFocus();
    QTest::keyClick(chat->window(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return userMessages() == 2; }, 5000));
    ASSERT_TRUE(settled());

    // A blank draft is not sent from the keyboard.
    model().setDraft("  ");
    QTest::keyClick(chat->window(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(userMessages(), 2);

    // Return while an input method is composing commits the text and does not send.
    model().setDraft("");
    QInputMethodEvent preedit(QStringLiteral("nihon"), {});
    QCoreApplication::sendEvent(input, &preedit);
    ASSERT_TRUE(input->property("inputMethodComposing").toBool());
    QTest::keyClick(chat->window(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(userMessages(), 2);
}

// The words typed are in the timeline as soon as Return is pressed, before the turn is planned,
// saved or sent; the composer is empty again.
TEST_F(ChatViewStates, ReturnShowsTheUsersBubbleAtOnce) {
    QQuickItem* chat = showChat(1180, 780);
    ASSERT_NE(chat, nullptr);
    auto* timeline = qobject_cast<QQuickItem*>(findNamed(chat, "chatTimeline"));
    auto* input = qobject_cast<QQuickItem*>(findNamed(chat, "composerInput"));
    ASSERT_NE(timeline, nullptr);
    ASSERT_NE(input, nullptr);
    input->forceActiveFocus();
    for (const char c : std::string("Is the blue door open?")) QTest::keyClick(chat->window(), c);
    ASSERT_EQ(model().draft(), "Is the blue door open?");
    const int rows = timeline->property("count").toInt();

    QTest::keyClick(chat->window(), Qt::Key_Return);
    // On a busy machine the turn's planning may already be done, and the reply's own row follow.
    EXPECT_GE(timeline->property("count").toInt(), rows + 1);
    const auto messages = model().messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QVariant& m) {
        return m.toMap().value("text").toString() == "Is the blue door open?";
    }));
    EXPECT_TRUE(model().draft().isEmpty());
    EXPECT_TRUE(chatFacet().turnInProgress());

    harness.settle();
    bool shown = false;
    for (auto* item : timeline->property("contentItem").value<QQuickItem*>()->childItems()) {
        if (item->objectName() == QLatin1String("messageBubble") &&
            item->property("message").toMap().value("text").toString() == "Is the blue door open?") {
            shown = item->isVisible();
        }
    }
    EXPECT_TRUE(shown);
    harness.screenshot(chat->window(), "chat-return-shows-bubble");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chatFacet().turnInProgress(); }, 15000));
}

// A reply that only thinks (the scripted service answers with the user's own text): its thinking
// is in the reply's details, and the reply says plainly that there was no answer, without tags.
TEST(ChatViewWithService, AThinkingOnlyReplyShowsItsThinkingAndSaysThereWasNoAnswer) {
    ViewHarness& harness = ViewHarness::shared();
    harness.takeWarnings();
    PrivateFolders folders;
    ViewWorkspace home(false, [](app::AppServiceDependencies& d) {
        d.inferenceTransportOptions.emplace();
        d.inferenceTransportOptions->serviceExecutable = VELMORA_SCRIPTED_SERVICE;
    });
    home.installModel(inference::LocalModelDescriptor::gemma3270M());
    QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
    home.markActiveModelVerified();
    QQuickItem* chat = harness.show("Chat/ChatView.qml", {{"appModel", QVariant::fromValue(&home.model())}}, 1366, 768);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.model().chat()->canSendMessages(); }, 10000))
        << home.model().chat()->disabledSendMessage().toStdString();
    auto* input = qobject_cast<QQuickItem*>(findNamed(chat, "composerInput"));
    ASSERT_NE(input, nullptr);
    input->setProperty("text", "<think>Weighing the week up</think>");
    harness.settle();
    click(qobject_cast<QQuickItem*>(findNamed(chat, "sendMessage")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.model().isSendingMessage() && !home.model().chat()->turnInProgress(); }, 20000));
    harness.settle();
    const QVariantMap reply = home.model().messages().back().toMap();
    EXPECT_EQ(reply.value("role"), "assistant");
    EXPECT_EQ(reply.value("text").toString(),
              "The model only thought this through and gave no answer. Try asking again, perhaps in other words.");
    EXPECT_EQ(reply.value("modelThinking").toString(), "Weighing the week up");
    const QStringList shown = visibleTexts(chat);
    EXPECT_EQ(shown.count("<think>Weighing the week up</think>"), 1) << "the user's message only";
    EXPECT_TRUE(shown.contains(reply.value("text").toString()));
    // The user opens the chat tools, the replies' details, then this reply's.
    click(qobject_cast<QQuickItem*>(findNamed(chat, "chatToolsToggle")));
    harness.settle();
    click(qobject_cast<QQuickItem*>(findNamed(chat, "utility.details")));
    harness.settle();
    auto* toggle = qobject_cast<QQuickItem*>(findNamed(chat, "assistantDetailsToggle"));
    ASSERT_NE(toggle, nullptr);
    click(toggle);
    harness.settle();
    EXPECT_TRUE(isShown(chat, "detailsThinking"));
    EXPECT_TRUE(visibleTexts(item(chat, "detailsThinking")).contains("Weighing the week up"));
    scrollIntoView(item(chat, "detailsThinking"));
    harness.settle();
    harness.screenshot(chat->window(), "chat-thinking-only-reply");
    harness.closeAll();
    EXPECT_EQ(harness.takeWarnings(), QStringList());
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

// With no model installed nothing can be sent, but a click on the message field takes the
// keyboard from the sidebar: a space typed next never presses the page button that held it, and
// what is typed stays as the draft while Send waits and is heard saying why.
TEST(ChatViewInShell, WithNoModelTheMessageFieldKeepsWhatIsTypedAndSendSaysWhy) {
    ViewHarness& harness = ViewHarness::shared();
    harness.takeWarnings();
    ViewWorkspace home;
    QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
    home.model().setPhase(app::AppModel::Phase::localOnly);
    QVariantMap properties = home.objects();
    properties.insert("accountServerHost", "api.velmora.app");
    // A screen reader connects after the window opened, as the desktop's accessibility bus does.
    QAccessible::setActive(false);
    QQuickItem* root = harness.show("Root/RootView.qml", properties, 1366, 704);
    ASSERT_NE(root, nullptr);
    harness.settle();
    QAccessible::setActive(true);
    harness.settle();
    ASSERT_FALSE(home.model().chat()->canSendMessages());
    QQuickWindow* window = root->window();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A first start opens on the Models page; the user goes to the chat from the sidebar, whose
    // keyboard focus then walks on to another page's button.
    click(qobject_cast<QQuickItem*>(findNamed(root, "local.navigation.chat")));
    harness.settle();
    ASSERT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::chat);
    auto* pageButton = qobject_cast<QQuickItem*>(findNamed(root, "local.navigation.models"));
    ASSERT_NE(pageButton, nullptr);
    pageButton->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pageButton->hasActiveFocus());

    auto* field = qobject_cast<QQuickItem*>(findNamed(root, "composerInput"));
    ASSERT_NE(field, nullptr);
    click(field);
    harness.settle();
    EXPECT_EQ(window->activeFocusItem(), field);
    QTest::keyClick(window, Qt::Key_Space, Qt::NoModifier);
    QTest::keyClick(window, Qt::Key_A, Qt::NoModifier);
    harness.settle();
    EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::chat);
    EXPECT_TRUE(isShown(root, "chatView"));
    EXPECT_EQ(home.model().draft(), " a");
    EXPECT_EQ(textOf(root, "composerInput"), " a");
    auto* send = qobject_cast<QQuickItem*>(findNamed(root, "sendMessage"));
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->isEnabled());
    // Return sends nothing either: the draft stays.
    QTest::keyClick(window, Qt::Key_Return, Qt::NoModifier);
    harness.settle();
    EXPECT_EQ(home.model().draft(), " a");

    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(heard, nullptr);
    EXPECT_TRUE(heard->state().focused);
    EXPECT_FALSE(heard->state().disabled);
    EXPECT_FALSE(heard->state().readOnly);
    EXPECT_EQ(heard->text(QAccessible::Description), home.model().chat()->disabledSendMessage());
    EXPECT_FALSE(home.model().chat()->disabledSendMessage().isEmpty());
    QAccessibleInterface* sendHeard = QAccessible::queryAccessibleInterface(send);
    ASSERT_NE(sendHeard, nullptr);
    EXPECT_EQ(sendHeard->text(QAccessible::Description), home.model().chat()->disabledSendMessage());
    EXPECT_TRUE(isShown(root, "disabledStateCard"));
    harness.screenshot(window, "chat-no-model-message-field-clicked-1366x704");
    harness.closeAll();
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

}  // namespace
}  // namespace velmora::ui::test
