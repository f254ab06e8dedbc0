#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "profile/belief_review_rules.h"

namespace velmora::ui::profile {

// The belief review card's rules as QML calls them; see belief_review_rules.h.
class BeliefReviewRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QVariantList correctionButtons(bool proposal) { return rules::correctionButtonList(proposal); }
};

}  // namespace velmora::ui::profile
