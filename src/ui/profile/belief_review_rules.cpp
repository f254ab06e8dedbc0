#include "profile/belief_review_rules.h"

#include <QVariantMap>

namespace velmora::ui::profile::rules {

std::vector<CorrectionButton> correctionButtons(bool proposal) {
    // On a proposal, "Forget" rejects it as "Not me" does; on a belief it removes the belief.
    if (proposal) {
        return {{"accurate", "Accurate", "accurate"},
                {"partly", "Partly", "partlyAccurate"},
                {"notMe", "Not me", "notForMe"},
                {"notAnymore", "Not anymore", "inaccurate"},
                {"forget", "Forget", "notForMe", true}};
    }
    return {{"accurate", "Accurate", "accurate"},
            {"partly", "Partly", "partlyAccurate"},
            {"notMe", "Not me", "notForMe"},
            {"outdated", "Not true anymore", "outdated"},
            {"forget", "Forget", "forget", true}};
}

QVariantList correctionButtonList(bool proposal) {
    QVariantList out;
    for (const auto& b : correctionButtons(proposal)) {
        out.push_back(QVariantMap{{QStringLiteral("key"), b.key},
                                  {QStringLiteral("title"), b.title},
                                  {QStringLiteral("action"), b.action},
                                  {QStringLiteral("destructive"), b.destructive}});
    }
    return out;
}

}  // namespace velmora::ui::profile::rules
