#pragma once
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "app/chat/reply_lenses.h"

// The sign-in screen's and the safety sheets' texts and choices over the controller's form
// state, as plain functions so they are tested without QML.
namespace velmora::ui::signin::rules {

// --- Sign-in screen -----------------------------------------------------------------------
// The stage decides first; the mode only in the phone stage.
QString headerTitle(bool verifyStage, bool createAccount);
QString headerSubtitle(bool verifyStage, bool createAccount);
QString cardTitle(bool verifyStage, bool createAccount);
// In the verify stage: the number the code went to (the last one sent, else the typed one).
QString cardSubtitle(bool verifyStage, bool createAccount, const QString& lastSentPhoneNumber,
                     const QString& typedPhoneNumber);
QString stageSymbol(bool verifyStage);
QString primaryButtonTitle(bool verifyStage, bool createAccount);
QString primaryButtonSymbol(bool verifyStage);
// "Sending..." while a code goes out, the countdown while the last one is fresh.
QString resendLabel(bool sendingCode, int secondsRemaining);
// The hint under the phone entry: the number as the code will go to it, or what is missing.
QString phoneHint(const QString& typedPhoneNumber);
// Each {symbol, title, detail}; the third row follows the mode.
QVariantList trustRows(bool createAccount);
// A warning shows the exclamation mark in ink; success or no tone the check in the accent.
QString noticeSymbol(bool warning);
// Which entry takes the keyboard: "code", "name" or "phone".
QString focusField(bool verifyStage, bool createAccount);
// Where the offline survival card sits: "above" or "below" the card, or "none" inside an
// open workspace (the connect sheet).
QString survivalCardPlacement(bool verifyStage, bool hasOpenWorkspace);

// --- Survival pack -----------------------------------------------------------------------
// The fixed pack of the signed-out screen.
const app::chat::LocalSurvivalPack& signedOutSurvivalPack();
// {title, subtitle, handoffSteps: [text], checklist: [{id, title, detail}], footer, shareText}.
QVariantMap survivalPackMap(const app::chat::LocalSurvivalPack& pack);
// The action row in order, each {id, title, symbol, primary}: "ask" only with an ask action,
// then "save" (a text file) and "copy".
QVariantList survivalActions(bool hasAskAction);
// What the file chooser first suggests: "Emergency basics.txt" in the user's documents folder.
QUrl survivalPackSuggestedFile();
// Writes the text to a local file chosen by the user, readable by the user alone (0600),
// replacing the old file whole. Returns an empty text, or the sentence saying why it failed.
QString saveTextFile(const QUrl& file, const QString& text);

}  // namespace velmora::ui::signin::rules
