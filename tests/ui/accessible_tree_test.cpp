// The main window as a screen reader sees it, over the real controller: every control a person
// can act on is in the accessible tree under a name, the names a person hears are the ones on
// screen, and a control pressed through its accessible action does its work once.
#include <QAccessible>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/chat/chat_facet.h"
#include "app/workspace/workspace_facet.h"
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

// The controls of the item tree: buttons (the views' own and the style's) and text inputs, a
// read-only one too while the keyboard reaches it (the message field while nothing can be sent);
// a read-only text out of the keyboard's way is a selectable text.
bool isControl(const QQuickItem* item) {
    const bool input = (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
                       (!item->property("readOnly").toBool() || item->activeFocusOnTab());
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
    ASSERT_GE(texts.size(), 10);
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

// The accent ring drawn for the control that has the focus: the visible ring of the control
// itself or of the frame around it (a text input's), whose outline is in the theme's accent.
QQuickItem* focusRingOf(QQuickItem* control) {
    // The composer's field lies in a scroll view inside its frame: a few levels up at most.
    int level = 0;
    for (QQuickItem* at = control; at && level < 5; at = at->parentItem(), ++level) {
        for (QQuickItem* child : at->childItems()) {
            if (child->objectName() == "focusRing" && child->isVisible()) return child;
        }
    }
    return nullptr;
}

// The share of points along the ring's top and bottom lines drawn in the accent.
double accentShare(const QImage& image, const QQuickItem* ring, qreal scale) {
    const QColor accent(233, 87, 130);
    const QRectF r = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const double radius = ring->property("radius").toDouble();
    QList<double> xs{r.center().x()};
    for (double x = r.left() + radius + 1; x < r.right() - radius - 1; x += 3) xs << x;
    int hits = 0;
    int samples = 0;
    for (const double x : xs) {
        for (const double y : {r.top() + 1, r.bottom() - 1}) {
            const QColor c = image.pixelColor(int(x * scale), int(y * scale));
            ++samples;
            if (std::abs(c.red() - accent.red()) < 16 && std::abs(c.green() - accent.green()) < 16 &&
                std::abs(c.blue() - accent.blue()) < 16)
                ++hits;
        }
    }
    return samples > 0 ? double(hits) / samples : 0;
}

// Tab walks the chat screen in reading order (the sidebar, the header, the composer), and each
// control it reaches draws the accent ring, seen in the window's picture.
TEST_F(AccessibleTree, TabWalksTheChatScreenAndEachControlReachedShowsItsRing) {
    QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", home.objects());
    ASSERT_NE(window, nullptr);
    harness.settle();
    window->requestActivate();
    auto* first = qobject_cast<QQuickItem*>(findNamed(window->contentItem(), "local.navigation.chat"));
    ASSERT_NE(first, nullptr);
    first->forceActiveFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 40 && !order.contains("sendMessage"); ++i) {
        harness.settle(2);
        QQuickItem* focused = window->activeFocusItem();
        ASSERT_NE(focused, nullptr) << order.join(" > ").toStdString();
        const QString name = focused->objectName();
        order << name;
        QQuickItem* ring = focusRingOf(focused);
        EXPECT_NE(ring, nullptr) << name.toStdString() << " shows no focus ring";
        if (ring) {
            const QImage picture = window->grabWindow();
            EXPECT_GT(accentShare(picture, ring, window->devicePixelRatio()), 0.8) << name.toStdString();
            if (name == "chatToolsToggle") harness.screenshot(window, "focus-ring-chat-tools-toggle");
            if (name == "sendMessage") harness.screenshot(window, "focus-ring-send");
        }
        QTest::keyClick(window, Qt::Key_Tab);
    }
    const QStringList reading = {"local.navigation.chat", "local.thread.new", "local.thread.private", "modelSwitcher",
                                 "chatToolsToggle", "composerInput", "sendMessage"};
    int last = -1;
    for (const QString& name : reading) {
        const int at = order.indexOf(name);
        EXPECT_GT(at, last) << name.toStdString() << " in " << order.join(" > ").toStdString();
        last = std::max(last, at);
    }
    // A click focuses without a ring.
    click(qobject_cast<QQuickItem*>(findNamed(window->contentItem(), "local.thread.private")));
    harness.settle();
    QQuickItem* clicked = window->activeFocusItem();
    if (clicked && clicked->objectName() == "local.thread.private") {
        EXPECT_EQ(focusRingOf(clicked), nullptr);
    }
}

// A screen reader that starts listening after the chat tools were made hears the chosen preset
// and lens as checkable and checked. (Over AT-SPI, where Qt writes each button's own states over
// the views' when the bridge starts, the drive of the real program checks the same.)
TEST_F(AccessibleTree, ChosenPresetAndLensAreHeardCheckedWhenAScreenReaderStartsLate) {
    QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
    QAccessible::setActive(false);
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", home.objects());
    ASSERT_NE(window, nullptr);
    harness.settle();
    click(qobject_cast<QQuickItem*>(findNamed(window->contentItem(), "chatToolsToggle")));
    harness.settle(10);
    click(qobject_cast<QQuickItem*>(findNamed(window->contentItem(), "utility.runtime")));
    harness.settle(10);
    click(qobject_cast<QQuickItem*>(findNamed(window->contentItem(), "composerToolsToggle")));
    harness.settle(10);
    click(qobject_cast<QQuickItem*>(findNamed(window->contentItem(), "lens.tender")));
    harness.settle(10);
    QAccessible::setActive(true);
    harness.settle();
    const QString preset = findNamed(window->contentItem(), "utility.runtime")->property("text").toString();
    int checkedPresets = 0;
    for (const char* name : {"preset.deeperReplies", "preset.balanced", "preset.fast", "preset.safe16e"}) {
        QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(findNamed(window->contentItem(), name));
        ASSERT_NE(chip, nullptr) << name;
        EXPECT_TRUE(chip->state().checkable) << name;
        if (chip->state().checked) {
            ++checkedPresets;
            EXPECT_EQ(chip->text(QAccessible::Name), preset);
        }
    }
    EXPECT_EQ(checkedPresets, 1);
    QAccessibleInterface* lens = QAccessible::queryAccessibleInterface(findNamed(window->contentItem(), "lens.tender"));
    ASSERT_NE(lens, nullptr);
    EXPECT_TRUE(lens->state().checkable);
    EXPECT_TRUE(lens->state().checked);
}

}  // namespace
}  // namespace velmora::ui::test
