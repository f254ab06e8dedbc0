#pragma once
#include <QString>
#include <QVariantList>
#include <vector>

// The belief review card's correction buttons, in the order they are shown.
namespace velmora::ui::profile::rules {

struct CorrectionButton {
    QString key;     // part of the button's object name
    QString title;
    // A proposal's: the verdict's stored name. A belief's: a verdict's name, "outdated" or "forget".
    QString action;
    bool destructive = false;
    friend bool operator==(const CorrectionButton&, const CorrectionButton&) = default;
};

std::vector<CorrectionButton> correctionButtons(bool proposal);
// The same as [{key, title, action, destructive}].
QVariantList correctionButtonList(bool proposal);

}  // namespace velmora::ui::profile::rules
