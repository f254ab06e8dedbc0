#pragma once
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The four cards that show how Tolva is set up: the setup card's figures, the stance shown for
// each mode, and the memory policies with their tiles and facts. Modes and policies come as the
// controller publishes them (their raw names); an unknown name reads as the default.
namespace velmora::ui::profile::rules {

// "Tolva runs locally on this ..., keeps your vault nearby, ..." in this computer's words.
QString setupIntro();

// The setup card's figures {label, value}: Resident, Mode, Memory and Context, in that order.
// identity is the published assistant identity {resident, mode, memoryPolicy}.
QVariantList setupStats(const QVariantMap& identity);

QString modeTitle(const QString& mode);
QString stanceDescription(const QString& mode);
// "Current stance: " and the mode's title.
QString currentStance(const QString& mode);

// The three policies in order, each {policy, title, tagline, selected}.
QVariantList memoryPolicyTiles(const QString& currentPolicy);
// The current policy's box: {title, description, facts: [{title, detail}] of Remembers,
// Summarizes, Carries forward and Tone}.
QVariantMap memoryPolicyDetails(const QString& policy);

}  // namespace velmora::ui::profile::rules
