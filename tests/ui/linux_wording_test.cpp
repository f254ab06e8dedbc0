// The built views in their main states, as a person sees and a screen reader hears them: no text
// tells the user their own machine is a Mac, runs the LiteRT runtime or has Apple's settings, and
// none speaks of tapping, a phone model or Wi-Fi.
#include <QAccessible>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

#include "inference/local_image_model_descriptor.h"
#include "platform/linux_wording.h"
#include "ui/linux_wording.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;

const QRegularExpression kMacAsThisMachine(QStringLiteral(
    R"(THIS MAC\b|)"
    R"((this|your|a|one) Mac\b|\bMac (runtime|room|CPU|GPU|app|test|note|defaults)|This Mac|LiteRT|macOS|Keychain|)"
    R"(System Settings|Full Disk Access|xcframework)"));
// Words for a phone or a touch screen: a desktop is clicked and has no phone model or Wi-Fi advice.
const QRegularExpression kPhoneWords(QStringLiteral(R"(\b[Tt]ap\b|one-tap|iPhone|\b16e\b|Wi-Fi)"));

// Names and descriptions of every node of the window's accessible tree.
void accessibleTexts(QAccessibleInterface* iface, QStringList& out, int depth = 0) {
    if (!iface || depth > 64) return;
    out << iface->text(QAccessible::Name) << iface->text(QAccessible::Description);
    for (int i = 0; i < iface->childCount(); ++i) accessibleTexts(iface->child(i), out, depth + 1);
}

TEST(LinuxWording, TheViewsCallTheOneTable) {
    for (const auto& [from, to] : platform::linuxWordingTable())
        EXPECT_EQ(linuxWording(QString::fromUtf8(from.data(), qsizetype(from.size()))),
                  QString::fromUtf8(to.data(), qsizetype(to.size())));
    EXPECT_EQ(linuxWording(QStringLiteral("Copied from a Mac")), "Copied from a Mac");
}

// The image models' catalog texts show in the image studio: none names Core ML, which does not run
// here, or a phone's tap.
TEST(LinuxWording, TheImageModelsTextsAreReworded) {
    for (const auto& model : inference::LocalImageModelDescriptor::catalog()) {
        for (const std::string& text : {model.tagline, model.recommendation}) {
            const QString shown = QString::fromStdString(platform::linuxWording(text));
            EXPECT_FALSE(shown.contains(QStringLiteral("Core ML"))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(kPhoneWords)) << shown.toStdString();
        }
    }
}

// One state of the window: the workspace it starts from, then what the person presses.
struct Scene {
    const char* name;
    Phase phase;
    bool runtimeAvailable = false;
    const inference::LocalModelDescriptor* model = nullptr;
    bool verified = false;
    std::vector<const char*> presses = {};
};

TEST(LinuxWording, TheBuiltViewsNameNoMacAsTheUsersMachine) {
    QAccessible::setActive(true);
    ViewHarness& harness = ViewHarness::shared();
    harness.takeWarnings();
    const auto* gemma = &inference::LocalModelDescriptor::gemma3270M();
    const auto* experimental = &inference::LocalModelDescriptor::gemma4E2B();
    const Scene scenes[] = {
        {"launching", Phase::launching},
        {"signed-out", Phase::signedOut},
        {"create-account", Phase::signedOut, false, nullptr, false, {"authMode.createAccount"}},
        {"chat-no-model", Phase::localOnly},
        {"chat-runtime-missing", Phase::localOnly, false, gemma},
        {"chat", Phase::localOnly, true, gemma, true},
        {"chat-unchecked", Phase::localOnly, true, gemma, false},
        {"chat-experimental", Phase::localOnly, true, experimental, true},
        {"chat-tools", Phase::localOnly, true, gemma, true, {"chatToolsToggle"}},
        {"chat-no-model-tools", Phase::localOnly, false, nullptr, false, {"chatToolsToggle"}},
        {"chat-runtime-missing-tools", Phase::localOnly, false, gemma, false, {"chatToolsToggle"}},
        {"chat-experimental-tools", Phase::localOnly, true, experimental, true, {"chatToolsToggle"}},
        {"chat-context", Phase::localOnly, true, gemma, true, {"local.chat.context-toggle"}},
        {"connect-velmora", Phase::localOnly, false, nullptr, false, {"local.connect-velmora"}},
        {"models-no-model", Phase::localOnly, false, nullptr, false, {"local.navigation.models"}},
        {"models-runtime-missing", Phase::localOnly, false, gemma, false, {"local.navigation.models"}},
        {"models", Phase::localOnly, true, gemma, true, {"local.navigation.models"}},
        {"models-experimental", Phase::localOnly, true, experimental, false, {"local.navigation.models"}},
        {"signed-in-chat", Phase::signedIn, true, gemma, true},
        {"velmora-lane", Phase::signedIn, true, gemma, true, {"local.thread.velmora", "chatToolsToggle"}},
        {"signed-in-story", Phase::signedIn, true, gemma, true, {"local.navigation.profile"}},
        {"signed-in-people", Phase::signedIn, true, gemma, true, {"local.navigation.connections"}},
        {"signed-in-wallet", Phase::signedIn, true, gemma, true, {"local.navigation.wallet"}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        ViewWorkspace home(scene.runtimeAvailable);
        if (scene.model) home.installModel(*scene.model);
        if (scene.verified) home.markActiveModelVerified();
        home.model().setLocalSessions(sessions(2));
        home.model().setPhase(scene.phase);
        QVariantMap properties = home.objects();
        properties.insert("accountServerHost", "api.velmora.app");
        QQuickItem* root = harness.show("Root/RootView.qml", properties, 1180, 780);
        ASSERT_NE(root, nullptr);
        harness.settle();
        for (const char* name : scene.presses) {
            auto* target = qobject_cast<QQuickItem*>(findNamed(root, name));
            EXPECT_TRUE(target && target->isVisible()) << name;
            if (!target || !target->isVisible()) break;
            click(target);
            harness.settle();
        }
        QStringList texts = visibleTexts(root);
        const int shown = int(texts.size());
        accessibleTexts(QAccessible::queryAccessibleInterface(root->window()), texts);
        EXPECT_GT(shown, 0);
        for (const QString& text : texts) {
            EXPECT_FALSE(kMacAsThisMachine.match(text).hasMatch()) << text.toStdString();
            EXPECT_FALSE(kPhoneWords.match(text).hasMatch()) << text.toStdString();
        }
        harness.screenshot(root->window(), QStringLiteral("linux-wording-") + scene.name);
        harness.closeAll();
    }
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

}  // namespace
}  // namespace velmora::ui::test
