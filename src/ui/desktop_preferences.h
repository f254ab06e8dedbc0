#pragma once
#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmora::ui {

// What the desktop asks of every application's looks: fewer animations (the settings portal's
// or GNOME's "enable-animations"), and whether a window may be see-through (a compositor runs).
// The portal is read without blocking and followed while the program runs; until it answers,
// and without one, animations run.
class DesktopPreferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool canDrawTransparency READ canDrawTransparency WRITE setCanDrawTransparency NOTIFY
                   canDrawTransparencyChanged)

public:
    explicit DesktopPreferences(QObject* parent = nullptr);

    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    bool canDrawTransparency() const { return canDrawTransparency_; }
    void setCanDrawTransparency(bool can);

    // The portal's answer for "enable-animations" (a boolean, possibly wrapped in variants):
    // whether motion is to be reduced; nothing when the answer is not a boolean.
    static std::optional<bool> reduceMotionFromAnimationsSetting(const QVariant& value);

signals:
    void reduceMotionChanged();
    void canDrawTransparencyChanged();

private slots:
    // The portal's signal carries the value as a D-Bus variant.
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readPortal();

    bool reduceMotion_ = false;
    bool canDrawTransparency_ = true;
};

}  // namespace velmora::ui
