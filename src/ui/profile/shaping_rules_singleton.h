#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "profile/shaping_rules.h"

namespace velmora::ui::profile {

// The setup, stance and memory policy cards' rules as QML calls them; see shaping_rules.h.
class ShapingRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString setupIntro() { return rules::setupIntro(); }
    Q_INVOKABLE static QVariantList setupStats(const QVariantMap& identity) { return rules::setupStats(identity); }
    Q_INVOKABLE static QString stanceDescription(const QString& mode) { return rules::stanceDescription(mode); }
    Q_INVOKABLE static QString currentStance(const QString& mode) { return rules::currentStance(mode); }
    Q_INVOKABLE static QVariantList memoryPolicyTiles(const QString& currentPolicy) {
        return rules::memoryPolicyTiles(currentPolicy);
    }
    Q_INVOKABLE static QVariantMap memoryPolicyDetails(const QString& policy) {
        return rules::memoryPolicyDetails(policy);
    }
};

}  // namespace velmora::ui::profile
