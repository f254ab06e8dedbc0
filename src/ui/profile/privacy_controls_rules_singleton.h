#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "profile/privacy_controls_rules.h"

namespace velmora::ui::profile {

// The privacy controls' rules as QML calls them (PrivacyControlsRules.appLockNote(...)); see
// privacy_controls_rules.h.
class PrivacyControlsRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString appLockTitle() { return rules::appLockTitle(); }
    Q_INVOKABLE static QString appLockDescription() { return rules::appLockDescription(); }
    Q_INVOKABLE static QString appLockNote(bool canAuthenticate) { return rules::appLockNote(canAuthenticate); }
};

}  // namespace velmora::ui::profile
