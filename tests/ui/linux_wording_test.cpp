// The one table of Linux wording, and the built views in their main states: no visible text tells
// the user their own machine is a Mac or runs the LiteRT runtime.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/workspace/workspace_facet.h"
#include "ui/linux_wording.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

const QRegularExpression kMacAsThisMachine(
    QStringLiteral(R"((this|your|a|one) Mac\b|\bMac (runtime|room|CPU|app|test)|LiteRT|macOS|Keychain|System Settings)"));

TEST(LinuxWording, EverySentenceOfTheTableIsReworded) {
    for (const auto& [from, to] : linuxWordingTable()) {
        EXPECT_NE(from, to);
        EXPECT_EQ(linuxWording(from), to);
        EXPECT_FALSE(kMacAsThisMachine.match(to).hasMatch()) << to.toStdString();
    }
    const QString other = QStringLiteral("A Messages database copied from a Mac keeps its words.");
    EXPECT_EQ(linuxWording(other), other);
    EXPECT_EQ(linuxWording(QStringLiteral("Runs on this Mac")), "Runs on this computer");
}

TEST(LinuxWording, TheBuiltViewsNameNoMacAsTheUsersMachine) {
    ViewHarness& harness = ViewHarness::shared();
    harness.takeWarnings();
    ViewWorkspace home(true);
    home.installModel(inference::LocalModelDescriptor::gemma3270M());
    QVariantMap properties = home.objects();
    properties.insert("accountServerHost", "api.velmora.app");
    const auto check = [&](const char* state) {
        QQuickItem* root = harness.show("Root/RootView.qml", properties, 1180, 780);
        ASSERT_NE(root, nullptr);
        harness.settle();
        for (const QString& text : visibleTexts(root))
            EXPECT_FALSE(kMacAsThisMachine.match(text).hasMatch()) << state << ": " << text.toStdString();
        harness.screenshot(root->window(), QStringLiteral("linux-wording-") + state);
        harness.closeAll();
    };
    home.model().setPhase(app::AppModel::Phase::signedOut);
    check("signed-out");
    home.model().workspace()->loadLocalOnlyWorkspace(true);
    check("chat");
    home.model().setSelectedConversationSource("VELMORA");
    check("velmora-lane");
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

}  // namespace
}  // namespace velmora::ui::test
