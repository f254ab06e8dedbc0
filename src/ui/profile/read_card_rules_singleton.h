#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "profile/read_card_rules.h"

namespace velmora::ui::profile {

// The assistant's read card's rules as QML calls them; see read_card_rules.h.
class ReadCardRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString traitsChip(int count) { return rules::readTraitsChip(count); }
    Q_INVOKABLE static QString readText(const QVariant& source) { return rules::readText(source); }
    Q_INVOKABLE static QVariantList traits(const QVariant& source) { return rules::readTraits(source); }
    Q_INVOKABLE static QStringList evidenceLines(const QStringList& evidence) {
        return rules::traitEvidenceLines(evidence);
    }
};

}  // namespace velmora::ui::profile
