#pragma once
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The local reply controls card and the sessions card: which switches show and where they
// stand, the two lane chips, the session chips and the empty state.
namespace velmora::ui::profile::rules {

// The switches in the card's order, each {flag, title, on}: flag names the personalization
// setting as the controller publishes it, on is its stored value (a missing flag reads as on).
// The two switches about a linked ChatGPT account show only while one is linked.
QVariantList replyToggles(const QVariantMap& settings, bool hasChatGPTConnection);

// The account lane chip, then the private lane chip, each {id ("velmora" or "private"), title,
// subtitle, active}. conversationSource is the lane as published ("VELMORA", "PRIVATE_TOLVA");
// onVelmoraReplyPath whether the velmora lane is answered by the server.
QVariantList laneChips(const QString& conversationSource, bool onVelmoraReplyPath, bool hasSoloThread,
                       const QString& privateAvailabilityLabel);

// The fresh-start chip and then the first six sessions in the given order, each {sessionID
// (empty for the fresh-start chip), fresh, title, subtitle, active}; nothing without sessions.
QVariantList sessionChips(const QVariantList& sessions, const QString& activeSessionID,
                          const QString& conversationSource);

// What the sessions card says while no session is stored.
QString sessionsEmptyText(bool modelReady);

}  // namespace velmora::ui::profile::rules
