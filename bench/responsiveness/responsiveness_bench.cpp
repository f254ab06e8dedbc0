// The whole main window offscreen at 1600x1000 over a real controller holding a realistic
// profile (a 1,000-message thread among 20 saved threads, 100,000 vault documents, 2,000 saved
// people, 20 wallets). For each user action it prints the time to the first frame after it
// (median and 95th percentile of the repeats) and the longest main-thread stall while the work
// it started runs (the longest frame until it settles). Pages are opened with the sidebar's
// buttons, and the window idles a second before each measured action, as between a user's
// actions. Ends with start-up to the first frame of the real program. Usage: responsiveness_bench [repeats=20] [velmora-local program]
// VELMORA_BENCH_CHAT_ONLY, VELMORA_BENCH_PEOPLE_ONLY or VELMORA_BENCH_PAGES_ONLY set: that part alone, to profile it.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "../frame_timing.h"
#include "../sample_profile.h"
#include "../signed_in_home.h"
#include "../sample_vault.h"
#include "app/chat/chat_facet.h"
#include "app/people/people_facet.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/workspace_facet.h"
#include "platform/process_memory.h"
#include "relationships/relationship_people_store.h"
#include "storage/local_conversation_store.h"
#include "ui/engine.h"
#include "vault/local_data_vault_store.h"
#include "view_workspace.h"
#include "wallet/local_wallet_store.h"

namespace {

using velmora::app::AppModel;
using velmora::bench::frameAfter;
using velmora::bench::largeVault;
using velmora::bench::sentence;
namespace records = velmora::records;

using Tab = AppModel::SignedInTab;

// One action's figures over its repeats.
struct Figures {
    std::vector<double> firstFrame;
    std::vector<double> stall;
    std::vector<double> startedAt;  // CLOCK_MONOTONIC seconds, to find a slow repeat in a profile
};

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double percentile(std::vector<double> v, int p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * std::size_t(p) / 100)];
}

void report(const char* what, const Figures& f) {
    std::printf("%-44s first frame median %7.1f ms  p95 %7.1f ms | longest stall median %7.1f ms  p95 %7.1f ms\n",
                what, percentile(f.firstFrame, 50), percentile(f.firstFrame, 95), percentile(f.stall, 50),
                percentile(f.stall, 95));
    // VELMORA_BENCH_EACH=1 prints every repeat, with when it started.
    if (qEnvironmentVariableIsSet("VELMORA_BENCH_EACH")) {
        for (std::size_t i = 0; i < f.firstFrame.size(); ++i) {
            std::printf("    %2zu  first frame %7.1f ms  longest stall %7.1f ms  started %.3f\n", i + 1, f.firstFrame[i],
                        i < f.stall.size() ? f.stall[i] : -1.0, i < f.startedAt.size() ? f.startedAt[i] : 0.0);
        }
    }
    std::fflush(stdout);
}

void reportStall(const char* what, const std::vector<double>& stalls) {
    std::printf("%-44s longest stall median %7.1f ms  p95 %7.1f ms  max %7.1f ms\n", what, percentile(stalls, 50),
                percentile(stalls, 95), percentile(stalls, 100));
    std::fflush(stdout);
}

// Frames until the work is done and at least `atLeastMs` has passed; the longest of them.
double longestFrameUntil(QQuickWindow& window, const std::function<bool()>& done, double atLeastMs,
                         double longest = 0) {
    QElapsedTimer clock;
    clock.start();
    while (!done() || double(clock.nsecsElapsed()) / 1e6 < atLeastMs) {
        longest = std::max(longest, frameAfter(window, [] {}));
        if (clock.elapsed() > 120'000) {
            std::fprintf(stderr, "gave up waiting after 120 s\n");
            break;
        }
    }
    return longest;
}

// A chat export of a few conversations, as the import sheet reads it.
std::string writeChatExport(const std::string& folder) {
    nlohmann::json conversations = nlohmann::json::array();
    for (int c = 0; c < 200; ++c) {
        nlohmann::json mapping = nlohmann::json::object();
        std::string parent = "root";
        mapping["root"] = {{"id", "root"}, {"message", nullptr}, {"parent", nullptr}, {"children", {"m0"}}};
        for (int m = 0; m < 30; ++m) {
            const std::string id = "m" + std::to_string(m);
            mapping[id] = {{"id", id},
                           {"parent", parent},
                           {"children", {"m" + std::to_string(m + 1)}},
                           {"message",
                            {{"id", id},
                             {"author", {{"role", m % 2 ? "assistant" : "user"}}},
                             {"create_time", 1.7e9 + c * 100 + m},
                             {"content", {{"content_type", "text"}, {"parts", {sentence(unsigned(c * 31 + m), 50)}}}}}}};
            parent = id;
        }
        conversations.push_back({{"title", "Conversation " + std::to_string(c)},
                                 {"create_time", 1.7e9 + c * 100},
                                 {"update_time", 1.7e9 + c * 100 + 30},
                                 {"mapping", mapping},
                                 {"current_node", parent},
                                 {"id", "conv-" + std::to_string(c)}});
    }
    const std::string path = folder + "/conversations.json";
    std::ofstream(path) << conversations.dump();
    return path;
}

// Milliseconds from starting the program to its first frame; -1 when it did not within 30 s.
double timeToFirstFrame(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray output;
    double elapsed = -1;
    while (clock.elapsed() < 30'000 && process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(50)) continue;
        output += process.readAllStandardOutput();
        if (output.contains("velmora-local: first frame")) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.terminate();
    if (!process.waitForFinished(10'000)) process.kill();
    process.waitForFinished();
    return elapsed;
}

QQuickItem* named(QQuickItem* root, const char* name) { return root->findChild<QQuickItem*>(QLatin1String(name)); }

// The one shown: a page left a moment ago may still wait to be deleted beside its successor.
QPointer<QQuickItem> shownNamed(QQuickItem* root, const char* name) {
    for (QQuickItem* item : root->findChildren<QQuickItem*>(QLatin1String(name)))
        if (item->isVisible()) return item;
    return nullptr;
}

// A user reads what an action showed before the next one: the window idles (no frame is asked for)
// for a second between the measured actions.
void pauseAsAUser() { QTest::qWait(1000); }

// The item of that name in the visual tree (a repeater's items are not the QObject children of its parent).
QQuickItem* itemNamed(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = itemNamed(child, name)) return found;
    return nullptr;
}

// Presses the sidebar's button of a page, as a user does.
void pressPage(QQuickWindow& window, QQuickItem* root, const char* tab) {
    QQuickItem* button = itemNamed(root, QStringLiteral("local.navigation.") + QLatin1String(tab));
    if (!button) {
        std::fprintf(stderr, "no sidebar button for %s\n", tab);
        std::exit(1);
    }
    const QPointF centre = button->mapToScene({button->width() / 2, button->height() / 2});
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

}  // namespace

int main(int argc, char** argv) {
    velmora::platform::keepHeapPausesShort();  // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VELMORA_LOCAL_PROGRAM);

    // The profile, written to the stores as the program would have left it.
    velmora::bench::SignedInHome signedIn;
    auto& home = signedIn.home;
    AppModel& model = home.model();
    auto& services = model.services();
    const std::string& owner = signedIn.owner;
    const auto vault = largeVault(owner, 10, 10'000);
    services.localDataVaultStore->save(vault);
    services.relationshipPeopleStore->save(velmora::bench::samplePeople(2000), owner);
    services.localWalletStore->save(velmora::bench::sampleWallets(20), owner);
    for (int i = 0; i < 20; ++i)
        services.localConversationStore->save(velmora::bench::sampleThread(i, i == 0 ? 1000 : 40), owner);
    QTemporaryDir exportFolder;
    const QUrl exportFile = QUrl::fromLocalFile(QString::fromStdString(writeChatExport(exportFolder.path().toStdString())));

    QElapsedTimer loadClock;
    loadClock.start();
    signedIn.load();
    const double loadCallMs = double(loadClock.nsecsElapsed()) / 1e6;

    QQmlEngine engine;
    velmora::ui::prepareEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velmora/Ui/qml/Root/RootView.qml")));
    QQuickWindow window;
    window.resize(1600, 1000);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(home.objects()));
    auto* root = qobject_cast<QQuickItem*>(object.get());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // As the program's main window does: asynchronous loaders are made between frames.
    engine.setIncubationController(window.incubationController());
    root->setParentItem(window.contentItem());
    root->setSize({1600, 1000});
    model.setSelectedTab(Tab::chat);
    const double shownMs = frameAfter(window, [&] { window.show(); });
    const auto& vaultFacet = *model.vault();
    const auto& peopleFacet = *model.people();
    // The people projection runs only while its screen is shown.
    const auto settled = [&] {
        return !vaultFacet.isListing() && !(peopleFacet.screenShown() && peopleFacet.isPreparingProjection());
    };
    const double loadStall = longestFrameUntil(window, settled, 500, loadCallMs + shownMs);
    // Opens every page once, so later figures are those of a running program.
    for (Tab tab : {Tab::connections, Tab::wallet, Tab::models, Tab::profile, Tab::chat}) {
        frameAfter(window, [&] { model.setSelectedTab(tab); });
        longestFrameUntil(window, settled, 300);
    }

    std::printf("responsiveness: main window 1600x1000 offscreen (software scene graph), %d repeats, %u threads\n",
                repeats, std::thread::hardware_concurrency());
    std::printf("profile: 1,000-message thread among 20 saved threads, 100,000 vault documents, 2,000 people, "
                "20 wallets\n");
    std::printf("%-44s %.1f ms (the load call itself %.1f ms)\n", "opening the workspace: longest stall", loadStall,
                loadCallMs);

    // Set to profile the chat alone: the other sections are skipped.
    const bool chatOnly = qEnvironmentVariableIsSet("VELMORA_BENCH_CHAT_ONLY");
    // Set to profile the People page alone: its projection and its saves.
    const bool peopleOnly = qEnvironmentVariableIsSet("VELMORA_BENCH_PEOPLE_ONLY");
    // Set to profile the page switches alone.
    const bool pagesOnly = qEnvironmentVariableIsSet("VELMORA_BENCH_PAGES_ONLY");
    if (!chatOnly && !peopleOnly) {
        // Each sidebar page from the chat, then back to the chat.
        // The Models and People pages are made between frames before their tab is chosen: each is
        // measured made on the press (its loader emptied while the chat is shown, as when the tab
        // is chosen before it is ready), then as the program has it ready.
        QObject* modelsLoader = named(root, "modelsPageLoader");
        QObject* peopleLoader = named(root, "peopleScreenLoader");
        const std::tuple<const char*, const char*, QObject*> pages[] = {
            {"models", "Tolva -> Models, made on the press", modelsLoader},
            {"models", "Tolva -> Models, ready", nullptr},
            {"wallet", "Tolva -> Wallet", nullptr},
            {"connections", "Tolva -> People, made on the press", peopleLoader},
            {"connections", "Tolva -> People, ready", nullptr},
            {"profile", "Tolva -> Your story", nullptr}};
        Figures back;
        for (const auto& [tab, name, emptied] : pages) {
            Figures f;
            for (int r = 0; r < repeats; ++r) {
                if (emptied) emptied->setProperty("active", false);
                pauseAsAUser();
                f.startedAt.push_back(monotonicSeconds());
                const double first = frameAfter(window, [&, tab = tab] { pressPage(window, root, tab); });
                f.firstFrame.push_back(first);
                f.stall.push_back(longestFrameUntil(window, settled, 300, first));
                pauseAsAUser();
                const double home = frameAfter(window, [&] { pressPage(window, root, "chat"); });
                back.firstFrame.push_back(home);
                back.stall.push_back(longestFrameUntil(window, settled, 200, home));
            }
            report(name, f);
        }
        report("a page -> Tolva", back);
        if (pagesOnly) return 0;

        // The chat export sheet of the profile page, opened and closed again.
        {
            frameAfter(window, [&] { model.setSelectedTab(Tab::profile); });
            longestFrameUntil(window, settled, 300);
            const QPointer<QQuickItem> page = shownNamed(root, "profilePage");
            Figures f;
            for (int r = 0; page && r < repeats; ++r) {
                pauseAsAUser();
                const double first = frameAfter(window, [&] { page->setProperty("showsLocalChatGPTFinder", true); });
                f.firstFrame.push_back(first);
                f.stall.push_back(
                    longestFrameUntil(window, [&] { return !model.isScanningLocalChatGPTFiles(); }, 300, first));
                frameAfter(window, [&] { page->setProperty("showsLocalChatGPTFinder", false); });
                longestFrameUntil(window, settled, 100);
            }
            report("a sheet (chat export finder)", f);

            // Import pressed in the sheet: the frame that shows it running, then the longest stall
            // until the import and the publication of the vault it wrote are done.
            Figures imports;
            for (int r = 0; page && r < repeats; ++r) {
                frameAfter(window, [&] { page->setProperty("showsLocalChatGPTFinder", true); });
                longestFrameUntil(window, [&] { return !model.isScanningLocalChatGPTFiles(); }, 100);
                pauseAsAUser();
                const double first = frameAfter(window, [&] { model.vault()->importLocalChatGPTData(exportFile); });
                imports.firstFrame.push_back(model.isImportingLocalChatGPTData() ? first : -1);
                imports.stall.push_back(longestFrameUntil(
                    window, [&] { return !model.isImportingLocalChatGPTData() && settled(); }, 300, first));
                frameAfter(window, [&] { page->setProperty("showsLocalChatGPTFinder", false); });
                longestFrameUntil(window, settled, 100);
            }
            report("Import pressed -> visible progress", imports);
        }

        // Publishing a vault of 100,000 documents (what a sync or an import ends with).
        {
            std::vector<double> stalls;
            for (int r = 0; r < repeats; ++r) {
                auto copy = vault;
                pauseAsAUser();
                const double first = frameAfter(window, [&] { model.workspace()->publishVault(std::move(copy)); });
                stalls.push_back(longestFrameUntil(window, settled, 300, first));
            }
            reportStall("publishing the 100,000-document vault", stalls);
        }
    }
    if (!chatOnly) {
        // The People page's projection, asked again while it is shown.
        {
            frameAfter(window, [&] { model.setSelectedTab(Tab::connections); });
            longestFrameUntil(window, settled, 300);
            std::vector<double> stalls;
            for (int r = 0; r < repeats; ++r) {
                pauseAsAUser();
                const double first = frameAfter(window, [&] { model.people()->refreshProjection(); });
                stalls.push_back(longestFrameUntil(window, settled, 300, first));
            }
            reportStall("the people projection", stalls);
        }

        // People saves while the People page is shown: a role (the people file alone), then a
        // removal (the people file and the 100,000-document vault).
        {
            const auto saved = [&] { return !peopleFacet.isSaving() && !peopleFacet.isPublishing() && settled(); };
            const auto measure = [&](const char* what, const std::function<void(int)>& action) {
                Figures f;
                for (int r = 0; r < repeats; ++r) {
                    pauseAsAUser();
                    f.startedAt.push_back(monotonicSeconds());
                    const double first = frameAfter(window, [&] { action(r); });
                    f.firstFrame.push_back(first);
                    f.stall.push_back(longestFrameUntil(window, saved, 300, first));
                }
                report(what, f);
            };
            measure("a role chosen (the people saved)", [&](int r) {
                model.people()->updateRole(QStringLiteral("person-%1").arg(r), r % 2 ? "family" : "coworker");
            });
            measure("a person removed (people and vault saved)",
                    [&](int r) { model.people()->removePerson(QStringLiteral("person-%1").arg(1000 + r)); });
        }
    }
    if (peopleOnly) return 0;

    // The chat: reopening saved threads, then Return in the composer.
    frameAfter(window, [&] { model.setSelectedTab(Tab::chat); });
    longestFrameUntil(window, settled, 300);
    {
        Figures f;
        for (int r = 0; r < repeats; ++r) {
            const QString id = r % 2 ? QStringLiteral("thread-1") : QStringLiteral("thread-0");
            pauseAsAUser();
            f.startedAt.push_back(monotonicSeconds());
            const double first = frameAfter(window, [&] { model.chat()->selectLocalSession(id); });
            f.firstFrame.push_back(first);
            f.stall.push_back(longestFrameUntil(window, settled, 300, first));
        }
        report("reopening a saved thread", f);
    }
    {
        frameAfter(window, [&] { model.chat()->selectLocalSession(QStringLiteral("thread-0")); });
        longestFrameUntil(window, settled, 300);
        auto* input = named(root, "composerInput");
        Figures f;
        std::vector<double> saves;
        for (int r = 0; input && r < repeats; ++r) {
            const QString text = QStringLiteral("How did the garden plan go, take %1?").arg(r);
            model.setDraft(text);
            input->forceActiveFocus();
            longestFrameUntil(window, [] { return true; }, 0);
            const auto shown = [&] {
                const auto messages = model.messages();
                for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
                    if (it->toMap().value("text").toString() == text) return true;
                }
                return false;
            };
            pauseAsAUser();
            f.startedAt.push_back(monotonicSeconds());
            QElapsedTimer clock;
            clock.start();
            double longest = frameAfter(window, [&] { QTest::keyClick(&window, Qt::Key_Return); });
            while (!shown() && clock.elapsed() < 30'000) longest = std::max(longest, frameAfter(window, [] {}));
            if (!shown()) {
                std::fprintf(stderr, "Return %d: no bubble; draft \"%s\", sending %d, alert \"%s\"\n", r,
                             qPrintable(model.draft()), int(model.isSendingMessage()), qPrintable(model.errorMessage()));
            }
            f.firstFrame.push_back(double(clock.nsecsElapsed()) / 1e6);
            // The turn is over once planned and answered (the first after a vault change builds
            // the search index); a Return before then is the second message of a turn under way.
            f.stall.push_back(longestFrameUntil(
                window, [&] { return !model.chat()->turnInProgress() && !model.isSendingMessage() && settled(); }, 300,
                longest));
            // The stub service fails the reply; its alert is dismissed as a user would.
            model.setErrorMessage(QString());
            const double save = frameAfter(window, [&] { model.chat()->saveActiveLocalSessionIfNeeded(); });
            saves.push_back(longestFrameUntil(window, settled, 200, save));
        }
        report("Return -> the user's bubble painted", f);
        reportStall("a session save", saves);
    }
    object.reset();

    if (chatOnly) return 0;
    // Start-up of the real program to its first frame, in a private home (a guest workspace
    // when run inside scripts/with_keyring.sh, else safe start); the first run is the cold one.
    {
        QTemporaryDir startHome;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        const bool bus = environment.contains("DBUS_SESSION_BUS_ADDRESS");
        const QStringList arguments = bus ? QStringList{} : QStringList{"--local-safe-start"};
        environment.insert("HOME", startHome.path());
        environment.insert("XDG_CONFIG_HOME", startHome.path() + "/config");
        environment.insert("XDG_DATA_HOME", startHome.path() + "/data");
        environment.insert("XDG_CACHE_HOME", startHome.path() + "/cache");
        std::vector<double> warm;
        for (int run = 0; run <= repeats; ++run) {
            const double ms = timeToFirstFrame(program, arguments, environment);
            if (ms < 0) {
                std::printf("start-up: run %d did not reach its first frame\n", run + 1);
                break;
            }
            if (run > 0) warm.push_back(ms);
        }
        std::printf("%-44s median %7.1f ms  p95 %7.1f ms%s\n", "start-up to the first frame, warm",
                    percentile(warm, 50), percentile(warm, 95), bus ? "" : " (safe start: no session bus)");
    }
    return 0;
}
