// The timeline's list model reports only the rows that changed; the reply's block model
// only the blocks that changed; Markdown is shown without HTML, images or unsafe links.
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

#include "ui/chat/markdown_text.h"
#include "ui/chat/message_list_model.h"
#include "ui/chat/presentation_blocks_model.h"
#include "view_harness.h"

namespace velmora::ui::chat {
namespace {

QVariantMap bubble(const QString& id, const QString& role, const QString& text) {
    return {{"id", id}, {"role", role}, {"text", text}};
}

struct Spies {
    explicit Spies(QAbstractItemModel& model)
        : changed(&model, &QAbstractItemModel::dataChanged), inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved), reset(&model, &QAbstractItemModel::modelReset) {}
    QSignalSpy changed, inserted, removed, reset;
};

TEST(MessageListModel, StreamingChangesOnlyTheGrowingRow) {
    test::ViewHarness::shared();
    // In the order of the thread, and newest first (the timeline laid out from its bottom).
    for (const bool newestFirst : {false, true}) {
        SCOPED_TRACE(newestFirst ? "newest first" : "oldest first");
        const int replyRow = newestFirst ? 0 : 50;
        MessageListModel model;
        model.setNewestFirst(newestFirst);
        QVariantList messages;
        for (int i = 0; i < 50; ++i)
            messages.push_back(bubble(QString::number(i), i % 2 ? "assistant" : "user", "old"));
        model.setMessages(messages);
        ASSERT_EQ(model.rowCount(), 50);
        EXPECT_EQ(model.data(model.index(newestFirst ? 49 : 0), MessageListModel::MessageIdRole), "0");

        Spies spies(model);
        QSignalSpy lastText(&model, &MessageListModel::lastMessageTextChanged);
        messages.push_back(bubble("reply", "assistant", ""));
        model.setMessages(messages);
        ASSERT_EQ(spies.inserted.count(), 1);
        EXPECT_EQ(spies.inserted.at(0).at(1).toInt(), replyRow);
        EXPECT_EQ(model.data(model.index(replyRow), MessageListModel::PresentationRole), "thinking");

        for (const char* text : {"Hel", "Hello", "Hello there"}) {
            messages.back() = bubble("reply", "assistant", text);
            model.setMessages(messages);
        }
        EXPECT_EQ(spies.changed.count(), 3);
        for (const auto& args : spies.changed) EXPECT_EQ(args.at(0).toModelIndex().row(), replyRow);
        EXPECT_EQ(spies.reset.count(), 0);
        EXPECT_EQ(model.data(model.index(replyRow), MessageListModel::PresentationRole), "assistant");
        EXPECT_EQ(model.data(model.index(replyRow), MessageListModel::TextRole), "Hello there");
        EXPECT_EQ(model.lastMessageText(), "Hello there");
        EXPECT_EQ(lastText.count(), 4);  // the empty reply, then three updates

        // A reply taken back leaves from the same end.
        messages.pop_back();
        model.setMessages(messages);
        ASSERT_EQ(spies.removed.count(), 1);
        EXPECT_EQ(spies.removed.at(0).at(1).toInt(), replyRow);
        EXPECT_EQ(model.data(model.index(newestFirst ? 0 : 49), MessageListModel::MessageIdRole), "49");
    }
}

TEST(MessageListModel, FollowsTheMessagesOfItsSource) {
    QQmlComponent component(&test::ViewHarness::shared().engine());
    component.setData("import QtQml\nQtObject { property var messages: [] }", QUrl());
    std::unique_ptr<QObject> controller(component.create());
    ASSERT_NE(controller, nullptr) << component.errorString().toStdString();
    controller->setProperty("messages", QVariantList{bubble("a", "user", "1"), bubble("b", "assistant", "2")});

    MessageListModel model;
    model.setSource(controller.get());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.lastMessageText(), "2");
    Spies spies(model);
    controller->setProperty("messages", QVariantList{bubble("a", "user", "1"), bubble("b", "assistant", "2 and more")});
    EXPECT_EQ(spies.changed.count(), 1);
    EXPECT_EQ(model.lastMessageText(), "2 and more");
    model.setSource(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    controller->setProperty("messages", QVariantList{bubble("c", "user", "3")});
    EXPECT_EQ(model.rowCount(), 0);  // no longer followed
}

TEST(MessageListModel, AnotherConversationResetsAndShorterListsRemove) {
    MessageListModel model;
    model.setMessages({bubble("a", "user", "1"), bubble("b", "assistant", "2"), bubble("c", "user", "3")});
    Spies spies(model);
    model.setMessages({bubble("a", "user", "1"), bubble("b", "assistant", "2")});
    EXPECT_EQ(spies.removed.count(), 1);
    model.setMessages({bubble("x", "system", "greeting")});
    EXPECT_EQ(spies.reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), MessageListModel::MessageIdRole), "x");
    model.setMessages({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.lastMessageText(), QString());
}

TEST(PresentationBlocksModel, AGrowingReplyTouchesItsLastBlock) {
    PresentationBlocksModel model;
    model.setText("# Title\n\nFirst paragraph.\n\nSec");
    ASSERT_EQ(model.rowCount(), 3);
    Spies spies(model);
    model.setText("# Title\n\nFirst paragraph.\n\nSecond paragraph");
    EXPECT_EQ(spies.changed.count(), 1);
    EXPECT_EQ(spies.changed.at(0).at(0).toModelIndex().row(), 2);
    model.setText("# Title\n\nFirst paragraph.\n\nSecond paragraph\n\n- item");
    EXPECT_EQ(spies.inserted.count(), 1);
    EXPECT_EQ(model.data(model.index(3), PresentationBlocksModel::KindRole), "unorderedList");
    // A paragraph that turns into a list is a new delegate, not a changed one.
    model.setText("# Title\n\nFirst paragraph.\n\n- now a list");
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2), PresentationBlocksModel::KindRole), "unorderedList");
    EXPECT_EQ(spies.reset.count(), 0);
}

QString rendered(const QString& text, bool inlineOnly) {
    QTextDocument document;
    markdown::render(document, text, inlineOnly, Qt::red);
    return document.toPlainText();
}

QStringList anchors(const QString& text, bool inlineOnly) {
    QTextDocument document;
    markdown::render(document, text, inlineOnly, Qt::red);
    QStringList out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) out << it.fragment().charFormat().anchorHref();
    return out;
}

TEST(MarkdownText, ShowsNoHtmlLoadsNothingAndKeepsOnlyHttpsLinks) {
    test::ViewHarness::shared();
    for (bool inlineOnly : {true, false}) {
        EXPECT_TRUE(rendered("<b>bold</b> <img src=\"https://evil.example/x.png\">", inlineOnly).contains("<b>bold</b>"))
            << inlineOnly;
        EXPECT_FALSE(rendered("before ![pixel](https://evil.example/track.png) after", inlineOnly)
                         .contains(QChar::ObjectReplacementCharacter))
            << inlineOnly;
        EXPECT_EQ(anchors("[safe](https://example.org/a) [file](file:///etc/passwd) [http](http://example.org) "
                          "[js](javascript:alert(1))",
                          inlineOnly),
                  QStringList{"https://example.org/a"})
            << inlineOnly;
        EXPECT_TRUE(rendered("[file](file:///etc/passwd)", inlineOnly).contains("file")) << inlineOnly;
    }
    EXPECT_TRUE(markdown::isOpenableLink("https://example.org/x"));
    for (const char* url : {"http://example.org", "file:///etc/passwd", "javascript:alert(1)", "https://", "mailto:a@b.c"})
        EXPECT_FALSE(markdown::isOpenableLink(url)) << url;
    EXPECT_FALSE(markdown::openLink("file:///etc/passwd"));
}

TEST(MarkdownText, InlineOnlyKeepsCharacterStylesOnOneLine) {
    test::ViewHarness::shared();
    QTextDocument document;
    markdown::render(document, "**strong** and `code` and ~~gone~~", true, Qt::red);
    EXPECT_EQ(document.toPlainText(), "strong and code and gone");
    QTextCursor c(&document);
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    c.setPosition(13);
    EXPECT_TRUE(c.charFormat().fontFixedPitch());
    c.setPosition(22);
    EXPECT_TRUE(c.charFormat().fontStrikeOut());
    // A heading marker left in a block is consumed, and its text keeps the block's weight.
    QTextDocument heading;
    markdown::render(heading, "#### Four", true, Qt::red);
    EXPECT_EQ(heading.toPlainText(), "Four");
    EXPECT_EQ(heading.blockCount(), 1);
    QTextCursor inHeading(&heading);
    inHeading.setPosition(2);
    EXPECT_NE(inHeading.charFormat().fontWeight(), QFont::Bold);
}

}  // namespace
}  // namespace velmora::ui::chat
