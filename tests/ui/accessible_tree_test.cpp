// The main window as a screen reader sees it, over the real controller: every control a person
// can act on is in the accessible tree under a name, the names a person hears are the ones on
// screen, and a control pressed through its accessible action does its work once.
#include <QAccessible>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/chat/chat_facet.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;

struct Node {
    QAccessibleInterface* iface;
    QString name;
    QAccessible::Role role;
};

void walk(QAccessibleInterface* iface, QList<Node>& out, int depth = 0) {
    if (!iface || depth > 64) return;
    out.append({iface, iface->text(QAccessible::Name), iface->role()});
    for (int i = 0; i < iface->childCount(); ++i) walk(iface->child(i), out, depth + 1);
}

// The controls of the item tree: buttons (the views' own and the style's) and text inputs.
bool isControl(const QQuickItem* item) {
    const bool input = (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool();
    return input || item->inherits("QQuickAbstractButton");
}

void controlsUnder(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible()) return;
    // The menu bar's titles are read through the menu bar itself.
    if (isControl(item) && !item->inherits("QQuickMenuBarItem")) out.append(item);
    for (QQuickItem* child : item->childItems()) controlsUnder(child, out);
}

// Visible texts outside controls (a control reads its own label): the state a person reads.
void stateTextsUnder(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible() || isControl(item)) return;
    if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty()) out.append(item);
    for (QQuickItem* child : item->childItems()) stateTextsUnder(child, out);
}

class AccessibleTree : public ::testing::Test {
protected:
    void SetUp() override {
        QAccessible::setActive(true);
        harness.takeWarnings();
        home.installModel(inference::LocalModelDescriptor::gemma3270M());
        home.markActiveModelVerified();
        home.model().setPhase(Phase::localOnly);
        home.model().setLocalSessions(sessions(3));
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    QList<Node> treeOf(QQuickWindow* window) {
        QList<Node> nodes;
        walk(QAccessible::queryAccessibleInterface(window), nodes);
        return nodes;
    }
    const Node* named(const QList<Node>& nodes, const QString& name) {
        for (const Node& node : nodes)
            if (node.name == name) return &node;
        return nullptr;
    }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home{true};
};

TEST_F(AccessibleTree, EveryControlOfTheMainWindowIsFoundByItsName) {
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", home.objects());
    ASSERT_NE(window, nullptr);
    harness.settle();
    const QList<Node> nodes = treeOf(window);

    // Each visible control of the item tree has a node, with a name and a fitting role.
    QList<QQuickItem*> controls;
    controlsUnder(window->contentItem(), controls);
    ASSERT_GT(controls.size(), 12);
    for (QQuickItem* control : controls) {
        const Node* node = nullptr;
        for (const Node& n : nodes)
            if (n.iface->object() == control) node = &n;
        EXPECT_NE(node, nullptr) << control->objectName().toStdString() << " " << control->metaObject()->className();
        if (!node) continue;
        EXPECT_FALSE(node->name.trimmed().isEmpty()) << control->objectName().toStdString();
        if (control->inherits("QQuickAbstractButton"))
            EXPECT_TRUE(node->role == QAccessible::Button || node->role == QAccessible::MenuItem ||
                        node->role == QAccessible::CheckBox || node->role == QAccessible::RadioButton)
                << control->objectName().toStdString() << " role " << node->role;
        else
            EXPECT_EQ(node->role, QAccessible::EditableText) << control->objectName().toStdString();
    }

    // The controls a person reads on the chat screen, by the names they hear.
    const QString session = home.model().localSessions().at(0).toMap().value("title").toString();
    for (const QString& name : {QStringLiteral("Tolva"), QStringLiteral("Models"), QStringLiteral("New private chat"),
                                QStringLiteral("Open the Private Tolva thread"), session, QStringLiteral("Connect Velmora"),
                                QStringLiteral("Send"), QStringLiteral("Show chat tools"), QStringLiteral("Show local context"),
                                findNamed(window->contentItem(), "composerInput")->property("placeholderText").toString()}) {
        EXPECT_NE(named(nodes, name), nullptr) << name.toStdString();
    }
    // State texts are read as static text.
    const Node* caption = named(nodes, "Optional. Your private chats stay here.");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->role, QAccessible::StaticText);
    QList<QQuickItem*> texts;
    stateTextsUnder(window->contentItem(), texts);
    ASSERT_GT(texts.size(), 10);
    for (QQuickItem* text : texts) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(text);
        const QString shown = text->property("text").toString();
        ASSERT_NE(iface, nullptr) << shown.toStdString();
        EXPECT_EQ(iface->role(), QAccessible::StaticText) << shown.toStdString();
        EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty()) << shown.toStdString();
    }
}

TEST_F(AccessibleTree, APressThroughTheAccessibleActionPressesOnce) {
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", home.objects());
    ASSERT_NE(window, nullptr);
    home.model().setDraft("half a thought");
    harness.settle();
    const QList<Node> nodes = treeOf(window);
    const Node* button = named(nodes, "New private chat");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->iface->actionInterface(), nullptr);
    QSignalSpy clicked(button->iface->object(), SIGNAL(clicked()));
    button->iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return home.model().draft().isEmpty(); }, 5000));
}

TEST_F(AccessibleTree, ReturnPressesTheFocusedButtonAndTabFollowsReadingOrder) {
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", home.objects());
    ASSERT_NE(window, nullptr);
    home.model().setDraft("half a thought");
    harness.settle();
    auto* newChat = qobject_cast<QQuickItem*>(findNamed(window->contentItem(), "local.thread.new"));
    ASSERT_NE(newChat, nullptr);
    newChat->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return home.model().draft().isEmpty(); }, 5000));

    // From the sidebar's first control, Tab walks down the sidebar before it reaches the chat.
    QStringList order;
    auto* first = qobject_cast<QQuickItem*>(findNamed(window->contentItem(), "local.navigation.chat"));
    ASSERT_NE(first, nullptr);
    first->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 12; ++i) {
        order.append(window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString());
        QTest::keyClick(window, Qt::Key_Tab);
    }
    const int nav = order.indexOf("local.navigation.chat");
    const int fresh = order.indexOf("local.thread.new");
    const int lane = order.indexOf("local.thread.private");
    EXPECT_TRUE(nav == 0 && nav < fresh && fresh < lane) << order.join(" > ").toStdString();
}

}  // namespace
}  // namespace velmora::ui::test
