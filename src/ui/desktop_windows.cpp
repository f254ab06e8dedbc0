#include "ui/desktop_windows.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <algorithm>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace velmora::ui {
namespace {
constexpr int kPetScreenMargin = 24;
constexpr int kTopBarAllowance = 40;
// What a window manager's title bar and frame take beyond the window's own size.
constexpr QSize kFrameAllowance(16, 40);
// EWMH's number for "every desktop".
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto length = static_cast<uint16_t>(std::char_traits<char>::length(name));
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, length, name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Asks an X11 window manager to show the window on every workspace (the sticky state and the
// all-desktops number of EWMH). Set on the window before it is mapped, as the window manager
// reads them then, and forgets them when the window is withdrawn: so before every show. Other
// desktops (Wayland) offer an application no way to ask.
void askForEveryWorkspace(QWindow* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || window->isVisible()) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    if (state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE) return;
    // Qt keeps the states it finds on the window and adds its own (staying above) when it maps it.
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t* current = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(current));
        states.assign(atoms, atoms + xcb_get_property_value_length(current) / 4);
    }
    std::free(current);
    if (std::find(states.begin(), states.end(), sticky) == states.end()) states.push_back(sticky);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    xcb_flush(connection);
}
}  // namespace

QSize fittedWindowSize(QSize wanted, QSize minimum, QRect workArea) {
    if (workArea.isEmpty()) return wanted;
    const QSize room = workArea.size() - kFrameAllowance;
    return wanted.boundedTo(room).expandedTo(minimum);
}

DesktopWindows::DesktopWindows(QQmlEngine& engine, Objects objects, QObject* parent)
    : QObject(parent), engine_(engine), objects_(std::move(objects)) {}

DesktopWindows::~DesktopWindows() {
    for (auto& [identifier, window] : windows_) {
        if (window) disconnect(window, nullptr, this, nullptr);
        delete window.data();
    }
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
    if (identifier == QLatin1String("tolvaPet") && objects_.appModel) askForEveryWorkspace(target);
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
        properties.insert("dataFolderInUse", objects_.dataFolderInUse);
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
    if (!isPet) {
        connect(created, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible && !(wayBackShown_ && wayBackShown_())) emit quitRequested();
        });
    }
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
