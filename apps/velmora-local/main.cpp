// Velmora Local: the desktop application. It decides once whether to run in safe start, hands a
// second start over to the copy already running, builds the workspace and opens the main window;
// the pet window and the tray follow.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "app/local_app_session.h"
#include "app/program_instance.h"
#include "app/worker.h"
#include "app/wallet/wallet_facet.h"
#include "platform/process_memory.h"
#include "storage/pam_device_authenticator.h"
#include "ui/desktop_windows.h"
#include "ui/engine.h"
#include "ui/scene_graph_choice.h"
#include "ui/tray_menu.h"
#include "password_prompt.h"
#include "quit_on_signal.h"
#include "start_up.h"

namespace {

void printLine(const QString& line) {
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    velmora::platform::keepHeapPausesShort();
    QApplication::setApplicationName(QStringLiteral("Velmora Local"));
    QApplication::setDesktopFileName(QStringLiteral("app.velmora.VelmoraLocal"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication application(argc, argv);
    const velmora::app::FinishWorkersAtExit finishWorkers;
    velmora::ui::chooseSceneGraphRenderer();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    velmora::quitOnTerminationSignals();

    // One copy per data folder: a later start brings the running one forward and ends. Safe
    // start opens no saved data, so it may run beside it.
    using velmora::app::ProgramInstance;
    std::unique_ptr<ProgramInstance> instance;
    if (!velmora::app::LocalAppSession::isSafeStart(application.arguments())) {
        instance = std::make_unique<ProgramInstance>(ProgramInstance::standardPlaces());
        if (instance->role() == ProgramInstance::Role::handedOver) {
            printLine(QStringLiteral("velmora-local: handed over to the copy already running"));
            return 0;
        }
    }
    const bool dataFolderInUse = instance && instance->role() == ProgramInstance::Role::dataFolderInUse;
    if (dataFolderInUse) {
        std::fputs("velmora-local: another copy holds this data folder and does not answer; "
                   "this one opens and saves nothing\n",
                   stderr);
    }

    velmora::ui::PasswordPrompt prompt;
    auto* passwordPrompt = &prompt;
    velmora::app::Workspace::Desktop desktop{
        std::make_shared<velmora::storage::PamDeviceAuthenticator>(
            [passwordPrompt](std::string_view reason) { return passwordPrompt->ask(reason); }),
        [](const std::string& url) {
            // Only web pages leave the application this way; the updater never downloads.
            const QUrl page(QString::fromStdString(url));
            if (page.scheme() != QLatin1String("https")) return;
            QMetaObject::invokeMethod(qApp, [page] { QDesktopServices::openUrl(page); });
        }};
    velmora::app::LocalAppSession session(application.arguments(), desktop, !dataFolderInUse);
    velmora::app::Workspace* workspace = session.workspace();

    QQmlEngine engine;
    velmora::ui::prepareEngine(engine);
    velmora::ui::DesktopWindows::Objects objects;
    if (workspace) {
        objects.appModel = &workspace->appModel();
        objects.appLock = &workspace->appLock();
        objects.appUpdater = &workspace->appUpdater();
        objects.passwordPrompt = passwordPrompt;
        objects.accountServerHost =
            QUrl(QString::fromStdString(velmora::app::AppConfig::velmoraBaseURL())).host();
    }
    objects.dataFolderInUse = dataFolderInUse;
    velmora::ui::DesktopWindows windows(engine, objects);
    QObject::connect(&windows, &velmora::ui::DesktopWindows::quitRequested, &application, &QApplication::quit);
    if (instance) {
        QObject::connect(instance.get(), &ProgramInstance::activationRequested, &windows,
                         [&windows] { windows.openWindow(QStringLiteral("main")); });
    }

    std::unique_ptr<velmora::ui::TrayMenu> tray;
    windows.setWayBackToMainWindow([&tray] { return tray && tray->isShown(); });
    if (workspace) {
        auto& appLock = workspace->appLock();
        QObject::connect(&application, &QGuiApplication::applicationStateChanged, &appLock,
                         [&appLock](Qt::ApplicationState state) { appLock.applicationStateChanged(int(state)); });
        QObject::connect(&windows, &velmora::ui::DesktopWindows::windowShown, &application, [workspace] {
            velmora::runWindowStartUp(*workspace);
        });
        auto& appModel = workspace->appModel();
        QObject::connect(&appModel, &velmora::app::AppModel::phaseChanged, &application, [&appModel] {
            if (appModel.hasOpenWorkspace()) {
                printLine(QStringLiteral("velmora-local: workspace open (pid %1)").arg(QCoreApplication::applicationPid()));
            }
        });
        // The controller has no clipboard of its own; copied addresses go to the desktop's.
        QObject::connect(appModel.wallet(), &velmora::app::WalletFacet::pasteboardTextRequested, &application,
                         [](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    }
    // The tray icon is no part of the main window's first frame: it is made right after it.
    const auto makeTray = [&] {
        if (tray || !workspace) return;
        tray = std::make_unique<velmora::ui::TrayMenu>(&workspace->appModel(), &workspace->appLock());
        QObject::connect(tray.get(), &velmora::ui::TrayMenu::openWindowRequested, &windows,
                         &velmora::ui::DesktopWindows::openWindow);
    };

    windows.openWindow(QStringLiteral("main"));
    // A closed main window is a scene in the background: with the lock on, it locks. Not while
    // the program quits, as its windows go.
    if (QQuickWindow* main = windows.window(QStringLiteral("main")); main && workspace) {
        auto& appLock = workspace->appLock();
        const auto follows = QObject::connect(main, &QWindow::visibleChanged, &appLock,
                                              [&appLock](bool visible) { appLock.mainWindowShownChanged(visible); });
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &appLock,
                         [follows] { QObject::disconnect(follows); });
    }
    if (QQuickWindow* main = windows.window(QStringLiteral("main"))) {
        QObject::connect(main, &QQuickWindow::frameSwapped, &application, [&application, makeTray] {
            static bool reported = false;
            if (reported) return;
            reported = true;
            printLine(QStringLiteral("velmora-local: first frame (pid %1)").arg(QCoreApplication::applicationPid()));
            QTimer::singleShot(0, &application, makeTray);
        });
    } else {
        makeTray();
    }
    const int status = application.exec();
    tray.reset();
    return dataFolderInUse ? 1 : status;
}
