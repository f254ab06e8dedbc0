#include "ui/desktop_windows.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

namespace velmora::ui {
namespace {
constexpr int kPetScreenMargin = 24;
constexpr int kTopBarAllowance = 40;
// What a window manager's title bar and frame take beyond the window's own size.
constexpr QSize kFrameAllowance(16, 40);
}

QSize fittedWindowSize(QSize wanted, QSize minimum, QRect workArea) {
    if (workArea.isEmpty()) return wanted;
    const QSize room = workArea.size() - kFrameAllowance;
    return wanted.boundedTo(room).expandedTo(minimum);
}

DesktopWindows::DesktopWindows(QQmlEngine& engine, Objects objects, QObject* parent)
    : QObject(parent), engine_(engine), objects_(std::move(objects)) {}

DesktopWindows::~DesktopWindows() {
    for (auto& [identifier, window] : windows_) delete window.data();
}

QQuickWindow* DesktopWindows::window(const QString& identifier) const {
    const auto found = windows_.find(identifier);
    return found == windows_.end() ? nullptr : found->second.data();
}

void DesktopWindows::openWindow(const QString& identifier) {
    QQuickWindow* target = window(identifier);
    if (!target) target = create(identifier);
    if (!target) return;
    const bool wasVisible = target->isVisible();
    target->show();
    target->raise();
    target->requestActivate();
    if (!wasVisible) emit windowShown(identifier);
}

void DesktopWindows::hideWindow(const QString& identifier) {
    if (QQuickWindow* target = window(identifier)) target->hide();
}

QQuickWindow* DesktopWindows::create(const QString& identifier) {
    const bool isPet = identifier == QLatin1String("tolvaPet");
    if (!isPet && identifier != QLatin1String("main")) return nullptr;
    const QUrl url(isPet ? QStringLiteral("qrc:/Velmora/Ui/qml/App/PetWindow.qml")
                         : QStringLiteral("qrc:/Velmora/Ui/qml/App/MainWindow.qml"));
    QQmlComponent component(&engine_, url);
    QVariantMap properties{{"appModel", QVariant::fromValue(objects_.appModel)},
                           {"appLock", QVariant::fromValue(objects_.appLock)}};
    if (!isPet) {
        properties.insert("appUpdater", QVariant::fromValue(objects_.appUpdater));
        properties.insert("accountServerHost", objects_.accountServerHost);
        properties.insert("passwordPrompt", QVariant::fromValue(objects_.passwordPrompt));
    }
    // This Qt crashes when asked to create from a component that failed to load.
    auto* created = component.isReady()
                        ? qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties))
                        : nullptr;
    if (!created) {
        qWarning("Could not create the %s window: %s", qPrintable(identifier), qPrintable(component.errorString()));
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
    connect(created, SIGNAL(openWindowRequested(QString)), this, SLOT(openWindow(QString)));
    connect(created, SIGNAL(hideWindowRequested(QString)), this, SLOT(hideWindow(QString)));
    connect(created, SIGNAL(quitRequested()), this, SIGNAL(quitRequested()));
    // The default 1180x780 is taller than a 768-pixel laptop screen with a panel: the main window
    // opens at what the work area holds. The offscreen platform's screen is a stand-in, not the
    // screen the window will be on.
    if (!isPet && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            created->resize(
                fittedWindowSize(created->size(), created->minimumSize(), screen->availableGeometry()));
        }
    }
    if (isPet && objects_.appModel) {
        // The pet floats at the top trailing corner of the screen, clear of the desktop's top bar:
        // where the desktop tells no work area, room for one is kept.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            const int top = area.top() == screen->geometry().top() ? area.top() + kTopBarAllowance : area.top();
            created->setPosition(area.right() - created->width() - kPetScreenMargin, top + kPetScreenMargin);
        }
    }
    // Without a controller the engine makes every asynchronous loader at once; the main
    // window's spreads that work between its frames. Set after the window is made, so its
    // first frame holds all it asks for.
    if (!isPet && !engine_.incubationController()) engine_.setIncubationController(created->incubationController());
    windows_[identifier] = created;
    return created;
}

}  // namespace velmora::ui
