#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// What the life context card shows for each source: its fixed texts, the status and action
// that fit its access state, and which buttons may be pressed. Texts that would tell a Linux
// user about settings of another system come out in their Linux wording.
namespace velmora::ui::profile::rules {

// One map per source, in the card's order, keyed by "id" (the source's name) with: symbol,
// title, kind (notConnected, connected, denied, unavailable), connected, statusLabel,
// description, reason, hint, mainLabel, mainSymbol, mainAction (connect, refresh, settings),
// mainEnabled, busy, showsDisconnect, disconnectEnabled.
// accessStates and vaultSummaries are keyed by source name as the controller publishes them;
// activeOperation is the name of the source whose connect or refresh runs, or empty.
QVariantList lifeContextRows(const QVariantMap& accessStates, const QVariantMap& vaultSummaries,
                             const QString& activeOperation);

// The card's fixed texts.
QString lifeContextIntro();
QString lifeContextBadge();
QString lifeContextPermissionsNote();
QStringList lifeContextChips();

}  // namespace velmora::ui::profile::rules
