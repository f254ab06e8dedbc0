#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "profile/life_context_rules.h"

namespace velmora::ui::profile {

// The life context card's rules as QML calls them (LifeContextRules.rows(...)); see life_context_rules.h.
class LifeContextRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QVariantList rows(const QVariantMap& accessStates, const QVariantMap& vaultSummaries,
                                         const QString& activeOperation) {
        return rules::lifeContextRows(accessStates, vaultSummaries, activeOperation);
    }
    Q_INVOKABLE static QString intro() { return rules::lifeContextIntro(); }
    Q_INVOKABLE static QString badge() { return rules::lifeContextBadge(); }
    Q_INVOKABLE static QString permissionsNote() { return rules::lifeContextPermissionsNote(); }
    Q_INVOKABLE static QStringList chips() { return rules::lifeContextChips(); }
};

}  // namespace velmora::ui::profile
