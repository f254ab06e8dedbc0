// What the program costs while the user does nothing. The real main window (and then the pet
// window) over a real controller holding a signed-in profile (200 people, 3 wallets, 5 saved
// threads), at 1600x1000: each page, each sheet that can be left open and the pet are opened,
// the pointer is moved off the window, and the process's CPU time (user + system, every thread,
// the renderer's included), the frames each window drew and the steps the slow decorations took
// are counted over an idle spell; each page again with the window minimised and hidden. Then
// what a whole-window change costs (a page opened, the conversation scrolled). Prints figures;
// asserts nothing.
//
// It chooses the renderer as the program does. Run it under a display to measure a machine
// without a GPU (OpenGL through Mesa's llvmpipe under Xvfb, for which the program picks the
// software renderer; QSG_RHI_BACKEND=opengl keeps OpenGL, to compare). Without a display it
// falls back to the offscreen platform, which draws only what is asked for:
//   xvfb-run -a -s "-screen 0 1920x1200x24" idle_bench [seconds=10] [case-name-filter]
// VELMORA_BENCH_SHOTS=<folder> saves what each case showed.
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QRegularExpression>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "../frame_timing.h"
#include "../sample_profile.h"
#include "../signed_in_home.h"
#include "app/people/people_facet.h"
#include "app/workspace/workspace_facet.h"
#include "relationships/relationship_people_store.h"
#include "ui/desktop_windows.h"
#include "ui/engine.h"
#include "ui/scene_graph_choice.h"
#include "view_workspace.h"

namespace {

using velmora::app::AppModel;
namespace records = velmora::records;
using Tab = AppModel::SignedInTab;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

// Frames each window swapped (counted on the render thread where there is one).
struct FrameCounter {
    std::atomic<int> frames{0};
    void watch(QQuickWindow* window) {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { ++frames; }, Qt::DirectConnection);
    }
};

// The item of that name in the visual tree, shown ones first (a page left a moment ago may
// still wait to be deleted beside its successor).
QQuickItem* shownItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = shownItem(child, name)) return found;
    return nullptr;
}

QObject* anyNamed(QQuickWindow* window, const QString& name) {
    if (auto* found = shownItem(window->contentItem(), name)) return found;
    return window->findChild<QObject*>(name);
}

// Runs the event loop for a while, asleep between events (QTest::qWait wakes every 10 ms, which
// would count as the program's own cost).
void wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The renderer the window draws with, as the scene graph and (for OpenGL) the driver name it.
QString rendererName(QQuickWindow* window) {
    QString name;
    switch (window->rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software: name = "software scene graph"; break;
    case QSGRendererInterface::OpenGL: name = "OpenGL"; break;
    default: name = QStringLiteral("graphics API %1").arg(int(window->rendererInterface()->graphicsApi()));
    }
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
        QString driver;
        std::atomic<bool> read = false;  // written on the render thread
        auto connection = QObject::connect(
            window, &QQuickWindow::afterRendering, window,
            [&] {
                if (read) return;
                if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
                    driver = QString::fromLatin1(
                        reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER)));
                }
                read = true;
            },
            Qt::DirectConnection);
        window->update();
        for (int i = 0; i < 100 && !read; ++i) wait(20);
        QObject::disconnect(connection);
        name += " (" + driver + ")";
    }
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    const bool display = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (!display) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program does: the software renderer where OpenGL would draw on the processor.
    QElapsedTimer probe;
    probe.start();
    const QString openGL = velmora::ui::chooseSceneGraphRenderer();
    const double probeMs = double(probe.nsecsElapsed()) / 1e6;
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    // A signed-in profile, written to the stores as the program would have left it.
    velmora::bench::SignedInHome signedIn;
    auto& home = signedIn.home;
    AppModel& model = home.model();
    auto& services = model.services();
    const std::string& owner = signedIn.owner;
    services.relationshipPeopleStore->save(velmora::bench::samplePeople(200), owner);
    services.localWalletStore->save(velmora::bench::sampleWallets(3), owner);
    for (int i = 0; i < 5; ++i) services.localConversationStore->save(velmora::bench::sampleThread(i, 30), owner);
    signedIn.load();
    model.setSelectedTab(Tab::chat);
    // As the program does once its window shows: the release check (which fails here, offline)
    // ends, so the update card does not spin throughout.
    home.updater().checkForUpdates();

    QQmlEngine engine;
    velmora::ui::prepareEngine(engine);
    const QVariantMap objects = home.objects();
    velmora::ui::DesktopWindows windows(
        engine, {objects.value("appModel").value<QObject*>(), objects.value("appLock").value<QObject*>(),
                 objects.value("appUpdater").value<QObject*>(), nullptr, QStringLiteral("localhost")});
    windows.openWindow(QStringLiteral("main"));
    QQuickWindow* main = windows.window(QStringLiteral("main"));
    if (!main) return 1;
    main->setPosition(0, 0);
    main->resize(1600, 1000);
    FrameCounter mainFrames;
    mainFrames.watch(main);
    if (!QTest::qWaitForWindowExposed(main)) std::printf("  (the window was not exposed)\n");
    wait(2000);

    const QScreen* screen = main->screen();
    std::printf("idle: main window %dx%d on a %dx%d screen, platform %s, renderer %s, %d s idle per case\n",
                main->width(), main->height(), screen->size().width(), screen->size().height(),
                qPrintable(QGuiApplication::platformName()), qPrintable(rendererName(main)), seconds);
    if (!openGL.isEmpty())
        std::printf("OpenGL here is %s; choosing the renderer took %.1f ms\n", qPrintable(openGL), probeMs);
    std::printf("%-46s %10s %8s %8s %6s   %s\n", "case", "CPU s", "% core", "frames", "steps",
                "load (1, 5, 15 min)");
    std::fflush(stdout);

    QQuickWindow* pet = nullptr;
    FrameCounter petFrames;
    // One idle spell with the pointer off every window: CPU seconds and frames of each window.
    const auto idle = [&](const QString& name) {
        if (!only.isEmpty() && !name.contains(only)) return;
        QCursor::setPos(screen->geometry().bottomRight());
        wait(300);
        if (const QString shots = qEnvironmentVariable("VELMORA_BENCH_SHOTS"); !shots.isEmpty() && main->isExposed())
        {
            const QString file = shots + "/" + QString(name).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
            main->grabWindow().save(file + ".png");
            if (pet && pet->isExposed()) pet->grabWindow().save(file + "-pet.png");
        }
        // The decorations' steps (their value changes), beside the frames they asked for.
        std::vector<std::unique_ptr<QSignalSpy>> steps;
        for (QQuickWindow* window : {main, pet}) {
            if (!window) continue;
            for (QObject* object : window->findChildren<QObject*>()) {
                if (QByteArray(object->metaObject()->className()).endsWith("SlowSwing"))
                    steps.push_back(std::make_unique<QSignalSpy>(object, SIGNAL(valueChanged())));
            }
        }
        const int mainBefore = mainFrames.frames;
        const int petBefore = petFrames.frames;
        const double before = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        wait(seconds * 1000);
        const double used = cpuSeconds() - before;
        const double wall = double(clock.elapsed()) / 1000;
        QString frames = QString::number(mainFrames.frames - mainBefore);
        if (pet) frames += QStringLiteral(" + pet %1").arg(petFrames.frames - petBefore);
        int stepCount = 0;
        for (const auto& spy : steps) stepCount += int(spy->count());
        std::printf("%-46s %10.2f %7.1f%% %8s %6d   %s\n", qPrintable(name), used, 100 * used / wall,
                    qPrintable(frames), stepCount, loadAverage().c_str());
        std::fflush(stdout);
    };
    const auto openPage = [&](Tab tab) {
        model.setSelectedTab(tab);
        wait(2500);  // loaders made, the projection done, entrances over
    };
    // The page as the user leaves it: shown, then minimised, then hidden, then shown again.
    const auto page = [&](Tab tab, const char* name) {
        const QString title = QString::fromLatin1(name);
        if (!only.isEmpty() && !title.contains(only)) return;
        openPage(tab);
        idle(title + ", shown");
        main->showMinimized();
        wait(500);
        idle(title + ", minimised");
        main->hide();
        wait(500);
        idle(title + ", hidden");
        main->showNormal();
        main->raise();
        if (!QTest::qWaitForWindowExposed(main)) std::printf("  (the window was not exposed)\n");
        wait(500);
    };
    const auto press = [&](const char* name) {
        QObject* button = anyNamed(main, QString::fromLatin1(name));
        if (!button) {
            std::printf("  (no %s to press)\n", name);
            return false;
        }
        QMetaObject::invokeMethod(button, "clicked");
        wait(2000);
        return true;
    };
    const auto closeSheet = [&] {
        QTest::keyClick(main, Qt::Key_Escape);
        wait(700);
    };

    page(Tab::chat, "Tolva (chat)");
    page(Tab::profile, "Your story");
    page(Tab::models, "Models");
    page(Tab::connections, "People");
    page(Tab::wallet, "Wallet");

    // Sheets left open, each over its page.
    if (only.isEmpty() || QStringLiteral("Messages companion sheet").contains(only)) {
        for (Tab tab : {Tab::connections}) {
            openPage(tab);
            model.people()->setShowingMessagesSource(true);
            wait(2500);
            idle("Messages companion sheet, shown");
            main->showMinimized();
            wait(500);
            idle("Messages companion sheet, minimised");
            main->showNormal();
            if (!QTest::qWaitForWindowExposed(main)) std::printf("  (the window was not exposed)\n");
            model.people()->setShowingMessagesSource(false);
            wait(700);
        }
    }
    if (only.isEmpty() || QStringLiteral("sheet: keepsake editor, conversation, link").contains(only)) {
        openPage(Tab::connections);
        if (press("keepsakeButton")) {
            idle("Keepsake editor sheet, shown");
            closeSheet();
        }
        if (press("conversationDoorway")) {
            idle("Conversation sheet, shown");
            closeSheet();
        }
        if (press("dossierProfileButton")) {
            idle("Link sheet, shown");
            closeSheet();
        }
    }
    if (only.isEmpty() || QStringLiteral("Import sheet (chat export), shown").contains(only)) {
        openPage(Tab::profile);
        if (QObject* profile = anyNamed(main, QStringLiteral("profilePage"))) {
            profile->setProperty("showsLocalChatGPTFinder", true);
            wait(2500);
            idle("Import sheet (chat export), shown");
            profile->setProperty("showsLocalChatGPTFinder", false);
            wait(500);
            profile->setProperty("showsLocalDiscordFinder", true);
            wait(2500);
            idle("Import sheet (Discord export), shown");
            profile->setProperty("showsLocalDiscordFinder", false);
            wait(500);
        }
    }

    // What the renderer costs where the whole window changes: a page opened from the sidebar and
    // the conversation scrolled, the time to the frame that shows it and the CPU time it took.
    if (only.isEmpty() || QStringLiteral("whole-window frames").contains(only)) {
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? -1.0 : v[v.size() / 2];
        };
        const auto measure = [&](const char* what, int repeats, const std::function<void(int)>& change) {
            std::vector<double> wall, cpu;
            for (int r = 0; r < repeats; ++r) {
                const double before = cpuSeconds();
                wall.push_back(velmora::bench::frameAfter(*main, [&] { change(r); }));
                cpu.push_back(1000 * (cpuSeconds() - before));
                wait(150);
            }
            std::printf("%-46s first frame median %6.1f ms, CPU %6.1f ms\n", what, median(wall), median(cpu));
            std::fflush(stdout);
        };
        const Tab tabs[] = {Tab::chat, Tab::profile, Tab::models, Tab::connections, Tab::wallet};
        measure("a page opened (each of five, 4 rounds)", 20, [&](int r) { model.setSelectedTab(tabs[r % 5]); });
        openPage(Tab::chat);
        if (QObject* timeline = anyNamed(main, QStringLiteral("chatTimeline"))) {
            measure("the conversation scrolled 60 px", 30, [&](int r) {
                timeline->setProperty("contentY", timeline->property("contentY").toReal() + (r < 15 ? -60 : 60));
            });
        }
    }

    // The pet alone (the main window put away), then the pet beside the chat.
    if (only.isEmpty() || QStringLiteral("Pet window").contains(only)) {
        openPage(Tab::chat);
        windows.openWindow(QStringLiteral("tolvaPet"));
        pet = windows.window(QStringLiteral("tolvaPet"));
        if (pet) {
            petFrames.watch(pet);
            if (!QTest::qWaitForWindowExposed(pet)) std::printf("  (the window was not exposed)\n");
            main->hide();
            wait(2500);
            idle("Pet window, main window hidden");
            main->show();
            if (!QTest::qWaitForWindowExposed(main)) std::printf("  (the window was not exposed)\n");
            wait(1000);
            idle("Pet window beside the chat");
            pet->hide();
            main->hide();
            wait(500);
            idle("Pet window and main window hidden");
        }
    }
    return 0;
}
