#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "profile/reply_controls_rules.h"

namespace velmora::ui::profile {

// The local reply controls and sessions cards' rules as QML calls them; see reply_controls_rules.h.
class ReplyControlsRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QVariantList toggles(const QVariantMap& settings, bool hasChatGPTConnection) {
        return rules::replyToggles(settings, hasChatGPTConnection);
    }
    Q_INVOKABLE static QVariantList laneChips(const QString& conversationSource, bool onVelmoraReplyPath,
                                              bool hasSoloThread, const QString& privateAvailabilityLabel) {
        return rules::laneChips(conversationSource, onVelmoraReplyPath, hasSoloThread, privateAvailabilityLabel);
    }
    Q_INVOKABLE static QVariantList sessionChips(const QVariantList& sessions, const QString& activeSessionID,
                                                 const QString& conversationSource) {
        return rules::sessionChips(sessions, activeSessionID, conversationSource);
    }
    Q_INVOKABLE static QString emptyText(bool modelReady) { return rules::sessionsEmptyText(modelReady); }
};

}  // namespace velmora::ui::profile
