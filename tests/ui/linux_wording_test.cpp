// The built views as a person sees them and a screen reader hears them, every page and sheet,
// in the guest workspace and signed in: no text says what cannot be true of this computer (the
// maker's phone, tablet and their systems, a Mac as this machine, the maker's apps, runtimes and
// store, touch words, a phone's foreground and cellular data), except the few kept on purpose.
#include <QAccessible>
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "app/messages/messages_facet.h"
#include "app/people/people_facet.h"
#include "app/workspace/workspace_facet.h"
#include "inference/local_image_model_descriptor.h"
#include "inference/local_model_descriptor.h"
#include "messages_fixtures.h"
#include "platform/linux_wording.h"
#include "records/account_payloads.h"
#include "ui/linux_wording.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;

// Words that cannot be true of this computer, and the old words for the maker's settings panes.
const QRegularExpression kNotTrueHere(QStringLiteral(
    R"(\biPhone|\biPad|\biOS\b|\bmacOS\b|\bApple (app|silicon|runtime|Mail|Core ML)\b|\bCore ?ML\b|LiteRT|\bApp Store\b|)"
    R"(\b[Tt]ap(s|ped|ping)?\b|\bone-tap\b|\bforeground\b|\b[Cc]ellular\b|)"
    // Every Mac: this machine is not one; a Mac that is another device is kept below, by name.
    R"(\bMACS?\b|\bMac(s|'s)?\b|\bMac-|)"
    R"(\b16e\b|Wi-Fi|Keychain|System Settings|Full Disk Access|xcframework)"));

// Texts shown as they are although they hold such a word, each with why. Everything else that
// holds one is a fault of the wording table or of a view that does not call it.
struct Kept {
    const char* text;
    const char* reason;
};
const Kept kKept[] = {
    {"The Messages database could not be opened. Choose a copy of chat.db from the Mac's Messages folder, then try "
     "again.",
     "the Messages database comes from another device, a Mac: the sentence says where its copy comes from"},
    {"No Messages database is here yet. Choose a copy of chat.db from a Mac, or put it at:",
     "the companion's first screen: the database it reads is a copy from another device, a Mac"},
};

bool kept(const QString& text) {
    for (const Kept& k : kKept) {
        if (text == QString::fromUtf8(k.text)) return true;
    }
    return false;
}

// Names and descriptions of every node of the window's accessible tree.
void accessibleTexts(QAccessibleInterface* iface, QStringList& out, int depth = 0) {
    if (!iface || depth > 64) return;
    out << iface->text(QAccessible::Name) << iface->text(QAccessible::Description);
    for (int i = 0; i < iface->childCount(); ++i) accessibleTexts(iface->child(i), out, depth + 1);
}

// Every text the window shows or reads out, its sheets included.
QStringList windowTexts(QQuickWindow* window) {
    QStringList texts = visibleTexts(window->contentItem());
    accessibleTexts(QAccessible::queryAccessibleInterface(window), texts);
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

QStringList untrue(const QStringList& texts) {
    QStringList out;
    for (const QString& text : texts) {
        if (kNotTrueHere.match(text).hasMatch() && !kept(text)) out << text;
    }
    return out;
}

TEST(LinuxWording, TheViewsCallTheOneTable) {
    for (const auto& [from, to] : platform::linuxWordingTable())
        EXPECT_EQ(linuxWording(QString::fromUtf8(from.data(), qsizetype(from.size()))),
                  QString::fromUtf8(to.data(), qsizetype(to.size())));
    EXPECT_EQ(linuxWording(QStringLiteral("Copied from a Mac")), "Copied from a Mac");
}

// Every reworded sentence is true here: no table entry's Linux side holds a word the sweep
// refuses.
TEST(LinuxWording, TheTablesLinuxSideIsTrueHere) {
    for (const auto& [from, to] : platform::linuxWordingTable()) {
        const QString shown = QString::fromUtf8(to.data(), qsizetype(to.size()));
        EXPECT_FALSE(kNotTrueHere.match(shown).hasMatch() && !kept(shown)) << shown.toStdString();
    }
}

// The catalogs' texts as the pages show them (names, taglines, advice, runtime reasons and next
// steps, in Linux words): none holds a word that cannot be true here.
TEST(LinuxWording, TheCatalogsTextsAreReworded) {
    QStringList texts;
    const auto shown = [&](const std::string& text) { texts << QString::fromStdString(platform::linuxWording(text)); };
    for (const auto& model : inference::LocalImageModelDescriptor::catalog()) {
        for (const std::string& text : {model.displayName, model.tagline, model.recommendation}) shown(text);
    }
    for (const auto& model : inference::LocalModelDescriptor::catalog()) {
        for (const std::string& text : {model.displayName, model.compactDisplayName(), model.tagline, model.recommendation,
                                        model.runtimeSupport.reason(), model.runtimeSupport.nextStep()}) {
            shown(text);
        }
    }
    EXPECT_EQ(untrue(texts), QStringList());
}

// Seconds since 2001-01-01, as Messages dates its rows, this many days ago.
std::int64_t messagesDate(int daysAgo) { return QDateTime::currentSecsSinceEpoch() - 978307200 - daysAgo * 86400LL; }

// A copy of a Messages database chosen in the companion, and a person saved for one of its threads.
void savePersonWithMessages(ViewWorkspace& home) {
    const auto database = home.folder / "copy" / "chat.db";
    std::filesystem::create_directories(database.parent_path());
    std::int64_t chat = 0;
    {
        velmora::test::messages::ChatDatabase db(database);
        const auto handle = db.addHandle("+15555550101");
        chat = db.addChat(std::nullopt, "+15555550101", {handle});
        for (int i = 0; i < 24; ++i) db.addMessage(chat, {true, messagesDate(i + 1), "Dinner on Friday? I'll book.", {}});
        db.addMessage(db.addChat(std::nullopt, "+15555550101", {handle}), {true, messagesDate(400), "Old hello", {}});
    }
    home.model().messagesCompanion()->chooseDatabase(QString::fromStdString(database.string()));
    auto& people = *home.model().people();
    ASSERT_TRUE(people.saveRelationshipPerson("Rosa", {}, chat, {}, relationships::RelationshipRole::friend_));
    QCoro::waitFor(people.settlePeopleSaves());
}

// One state of the window: the workspace it starts from, then what the person presses (a name
// ending in "*" presses the first shown control whose name starts so; one starting with "?" is
// pressed where the state shows it; one starting with "=" is waited for, not pressed).
struct Scene {
    const char* name;
    Phase phase;
    bool runtimeAvailable = false;
    const inference::LocalModelDescriptor* model = nullptr;
    bool verified = false;
    std::vector<const char*> presses = {};
    std::function<void(ViewWorkspace&)> setup = {};
};

QQuickItem* shownNamed(QQuickItem* root, const QString& name) {
    if (!root || !root->isVisible()) return nullptr;
    const bool prefix = name.endsWith('*');
    const QString wanted = prefix ? name.chopped(1) : name;
    if (prefix ? root->objectName().startsWith(wanted) : root->objectName() == wanted) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = shownNamed(child, name)) return found;
    }
    return nullptr;
}

TEST(LinuxWording, EveryPageAndSheetInBothPhasesSaysOnlyWhatIsTrueHere) {
    QAccessible::setActive(true);
    ViewHarness& harness = ViewHarness::shared();
    harness.takeWarnings();
    const auto* gemma = &inference::LocalModelDescriptor::gemma3270M();
    const auto* experimental = &inference::LocalModelDescriptor::gemma4E2B();
    const auto signIn = [](ViewWorkspace& home) {
        records::VelmoraUser user;
        user.id = "user-1";
        user.email = "ann@example.com";
        QCoro::waitFor(home.model().workspace()->loadSignedInFallbackState(user));
    };
    const auto withPerson = [signIn](ViewWorkspace& home) {
        signIn(home);
        savePersonWithMessages(home);
    };
    const std::vector<const char*> modelsOpened = {"local.navigation.models", "?models.moreModels.toggle",
                                                   "models.setupDetails.toggle", "models.tools.group.toggle",
                                                   "?models.runtime.advanced.toggle", "?models.image.advanced.toggle"};
    const auto models = [&](std::vector<const char*> more) {
        std::vector<const char*> presses = modelsOpened;
        presses.insert(presses.end(), more.begin(), more.end());
        return presses;
    };
    const Scene scenes[] = {
        {"launching", Phase::launching},
        {"locked", Phase::localOnly, false, nullptr, false, {},
         [](ViewWorkspace& home) { home.lock().setRequiresDeviceAuthentication(true); }},
        {"signed-out", Phase::signedOut},
        {"create-account", Phase::signedOut, false, nullptr, false, {"authMode.createAccount"}},
        {"survival-pack", Phase::signedOut, false, nullptr, false, {"signed-out-survival-card*"}},
        {"chat-no-model", Phase::localOnly},
        {"chat-runtime-missing", Phase::localOnly, false, gemma},
        {"chat", Phase::localOnly, true, gemma, true},
        {"chat-unchecked", Phase::localOnly, true, gemma, false},
        {"chat-experimental", Phase::localOnly, true, experimental, true},
        {"chat-tools", Phase::localOnly, true, gemma, true, {"chatToolsToggle", "utility.runtime"}},
        {"chat-composer-tools", Phase::localOnly, true, gemma, true, {"composerToolsToggle"},
         [](ViewWorkspace& home) { QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true)); }},
        {"chat-no-model-tools", Phase::localOnly, false, nullptr, false, {"chatToolsToggle"}},
        {"chat-runtime-missing-tools", Phase::localOnly, false, gemma, false, {"chatToolsToggle"}},
        {"chat-experimental-tools", Phase::localOnly, true, experimental, true, {"chatToolsToggle"}},
        {"chat-context", Phase::localOnly, true, gemma, true, {"local.chat.context-toggle"}},
        {"connect-velmora", Phase::localOnly, false, nullptr, false, {"local.connect-velmora"}},
        {"guest-people", Phase::localOnly, false, nullptr, false, {}, [](ViewWorkspace& home) {
             home.model().setSelectedTab(app::AppModel::SignedInTab::connections);
         }},
        {"models-no-model", Phase::localOnly, false, nullptr, false, models({})},
        {"models-runtime-missing", Phase::localOnly, false, gemma, false, models({})},
        {"models", Phase::localOnly, true, gemma, true, models({})},
        {"models-experimental", Phase::localOnly, true, experimental, false, models({})},
        {"signed-in-chat", Phase::signedIn, true, gemma, true, {}, signIn},
        {"velmora-lane", Phase::signedIn, true, gemma, true, {"local.thread.velmora", "chatToolsToggle"}, signIn},
        {"signed-in-models", Phase::signedIn, true, gemma, true, models({}), signIn},
        {"signed-in-models-without-model", Phase::signedIn, false, nullptr, false, models({}), signIn},
        {"signed-in-web-app", Phase::signedIn, true, gemma, true, models({"local.web.*"}), signIn},
        {"signed-in-story", Phase::signedIn, true, gemma, true, {"local.navigation.profile", "profile.dataTools.toggle"},
         signIn},
        {"signed-in-chat-export-finder", Phase::signedIn, true, gemma, true,
         {"local.navigation.profile", "profile.dataTools.toggle", "chatExportCard.find"}, signIn},
        {"signed-in-discord-finder", Phase::signedIn, true, gemma, true,
         {"local.navigation.profile", "profile.dataTools.toggle", "discordCard.find"}, signIn},
        {"signed-in-people-empty", Phase::signedIn, true, gemma, true, {"local.navigation.connections"}, signIn},
        {"signed-in-companion", Phase::signedIn, true, gemma, true,
         {"local.navigation.connections", "peopleAddPersonButton"}, signIn},
        {"signed-in-companion-no-database", Phase::signedIn, true, gemma, true,
         {"local.navigation.connections", "peopleAddPersonButton", "connectMessagesButton", "=accessErrorCard"}, signIn},
        {"signed-in-people", Phase::signedIn, true, gemma, true, {"local.navigation.connections", "?sourceLanesToggle"},
         withPerson},
        {"signed-in-companion-threads", Phase::signedIn, true, gemma, true,
         {"local.navigation.connections", "peopleAddPersonButton", "conversationRow.*"}, withPerson},
        {"signed-in-people-conversation", Phase::signedIn, true, gemma, true,
         {"local.navigation.connections", "conversationDoorway"}, withPerson},
        {"signed-in-person-link", Phase::signedIn, true, gemma, true,
         {"local.navigation.connections", "dossierPortraitButton"}, withPerson},
        {"signed-in-keepsake-editor", Phase::signedIn, true, gemma, true,
         {"local.navigation.connections", "keepsakeButton"}, withPerson},
        {"signed-in-wallet", Phase::signedIn, true, gemma, true, {"local.navigation.wallet", "?walletAddToggle"}, signIn},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        ViewWorkspace home(scene.runtimeAvailable);
        if (scene.model) home.installModel(*scene.model);
        if (scene.verified) home.markActiveModelVerified();
        home.model().setLocalSessions(sessions(2));
        home.model().setPhase(scene.phase);
        home.model().setSelectedTab(app::AppModel::SignedInTab::chat);
        if (scene.setup) scene.setup(home);
        QVariantMap properties = home.objects();
        properties.insert("accountServerHost", "api.velmora.app");
        QQuickItem* root = harness.show("Root/RootView.qml", properties, 1180, 780);
        ASSERT_NE(root, nullptr);
        harness.settle(10);
        QQuickWindow* window = root->window();
        QStringList texts = windowTexts(window);
        for (const char* name : scene.presses) {
            const bool optional = name[0] == '?';
            const bool waitOnly = name[0] == '=';
            const QString wanted = QString::fromUtf8(optional || waitOnly ? name + 1 : name);
            // What the last press opened may be made on a worker's result or a later frame.
            QQuickItem* target = nullptr;
            const auto found = [&] { return (target = shownNamed(window->contentItem(), wanted)) != nullptr; };
            (void)QTest::qWaitFor(found, optional ? 500 : 5000);
            if (!target && optional) continue;
            EXPECT_NE(target, nullptr) << name;
            if (!target) break;
            if (!waitOnly) QMetaObject::invokeMethod(target, "clicked");
            harness.settle(10);
            texts << windowTexts(window);
        }
        EXPECT_GT(texts.size(), 0);
        texts.removeDuplicates();
        EXPECT_EQ(untrue(texts), QStringList());
        harness.screenshot(window, QStringLiteral("linux-wording-") + scene.name);
        harness.closeAll();
    }
    // The main window with its menus, and the pet window, in both phases.
    for (const Phase phase : {Phase::localOnly, Phase::signedIn}) {
        for (const char* file : {"App/MainWindow.qml", "App/PetWindow.qml"}) {
            SCOPED_TRACE(file);
            ViewWorkspace home(true);
            home.installModel(*gemma);
            home.model().setPhase(phase);
            if (phase == Phase::signedIn) signIn(home);
            QVariantMap properties = home.objects();
            if (QString(file).contains("Pet")) properties.remove("appUpdater");
            QQuickWindow* window = harness.showWindow(file, properties);
            ASSERT_NE(window, nullptr);
            harness.settle(10);
            EXPECT_EQ(untrue(windowTexts(window)), QStringList());
            harness.closeAll();
        }
    }
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

}  // namespace
}  // namespace velmora::ui::test
