#include "desktop_preferences.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>

namespace velmora::ui {
namespace {

constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr auto kInterfaceGroup = "org.gnome.desktop.interface";
constexpr auto kAnimationsKey = "enable-animations";

// On X11 a window is see-through only while a compositing manager owns the screen's
// _NET_WM_CM_S<n> selection; Wayland always composites, and offscreen draws into images.
bool compositorRuns() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return true;
    xcb_connection_t* connection = x11->connection();
    const QByteArray name = "_NET_WM_CM_S0";
    auto* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
}

}  // namespace

DesktopPreferences::DesktopPreferences(QObject* parent) : QObject(parent) {
    canDrawTransparency_ = compositorRuns();
    readPortal();
}

void DesktopPreferences::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
}

void DesktopPreferences::setCanDrawTransparency(bool can) {
    if (can == canDrawTransparency_) return;
    canDrawTransparency_ = can;
    emit canDrawTransparencyChanged();
}

std::optional<bool> DesktopPreferences::reduceMotionFromAnimationsSetting(const QVariant& value) {
    QVariant inner = value;
    // Read answers a variant in a variant; a D-Bus argument may still wrap it.
    for (int depth = 0; depth < 4; ++depth) {
        if (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>()) {
            inner = inner.value<QDBusVariant>().variant();
        } else if (inner.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant unwrapped;
            inner.value<QDBusArgument>() >> unwrapped;
            inner = unwrapped.variant();
        } else {
            break;
        }
    }
    if (inner.typeId() != QMetaType::Bool) return std::nullopt;
    return !inner.toBool();
}

void DesktopPreferences::readPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    read << QString::fromLatin1(kInterfaceGroup) << QString::fromLatin1(kAnimationsKey);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError()) {
            if (const auto reduce = reduceMotionFromAnimationsSetting(reply.value())) setReduceMotion(*reduce);
        }
        call->deleteLater();
    });
}

void DesktopPreferences::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != QLatin1String(kInterfaceGroup) || key != QLatin1String(kAnimationsKey)) return;
    if (const auto reduce = reduceMotionFromAnimationsSetting(value.variant())) setReduceMotion(*reduce);
}

}  // namespace velmora::ui
