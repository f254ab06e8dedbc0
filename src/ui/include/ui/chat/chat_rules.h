#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The chat screen's text, ordering and state rules over the controller's published values,
// as plain functions so they are tested without QML.
namespace velmora::ui::chat::rules {

// --- Timeline ---------------------------------------------------------------------------
// An internet date-time (RFC 3339), with or without fractional seconds; the zone is required.
std::optional<QDateTime> parseInternetDate(const QString& text);
// The newest message timestamp that parses, walking from the last message; now when none does.
QDateTime timelineDate(const QVariantList& messages, const QDateTime& now);
// "TODAY • 4:05 PM", or "DEC 13 • 4:05 PM" on another day, upper-cased by the locale's rules.
QString timelineStamp(const QDateTime& date, const QDateTime& now, const QString& localeName,
                      const QTimeZone& zone);
// 0.8 × the timeline width, kept within 480...760; the user bubble at most min(0.82 × it, 560).
double maxBubbleWidth(double timelineWidth);
double maxUserBubbleWidth(double maxBubbleWidth);
// The intro card stands in for the timeline: a People conversation on the private lane
// before the user has written.
bool showsPeopleIntro(const QString& peopleConversationName, bool privateLane, const QVariantList& messages);

// --- Header ------------------------------------------------------------------------------
QString modelSwitcherTitle(bool serverReplyPath);
QString modelSwitcherSubtitle(bool serverReplyPath, const QString& statusKind, bool isInstalled,
                              bool hasVerifiedLocalReply, bool hasInstalledSelectableModels);
// The warning, hidden while a recovery card already says the local reply failed or stopped.
QString visibleAssistantWarning(const QString& warning, bool hasRecoveryState);
// Some assistant reply has thinking, a reasoning summary, sources or a context pack.
bool hasAssistantReplyDetails(const QVariantList& messages);
QString laneSwitchTitle(bool signedIn, bool privateLane);
QString laneSwitchSymbol(bool privateLane);
QString chatExportTitle(bool hasUpload);
// "Safe", "Balanced", "Fast", "Depth" for a preset's raw name; empty for none.
QString presetTitle(const QString& preset);
// The presets in chip order: deeperReplies, balanced, fast, safe16e.
QStringList presetChipOrder();
// safe16e on machines with at most 8.5 GB, otherwise the recommended preset.
QString saferPreset(double memoryGB, const QString& recommendedPreset);
// Caption of a model row of the switcher.
QString modelMenuCaption(bool isActive, const QString& matchingPreset, bool ready, const QString& runtimeSupport);

// --- Composer ----------------------------------------------------------------------------
bool sendsFromKeyboard(bool canSendMessages, bool isSendingMessage, const QString& draft);
// "writing", "check" or empty: what the private-lane status slot shows.
QString statusSlot(bool localReplyPath, bool replyStarted, bool modelReady, bool hasVerifiedLocalReply,
                   bool hasRecoveryState);
qint64 elapsedSeconds(const QDateTime& startedAt, const QDateTime& tick);
QString writingTitle(bool hasOutput);
QString writingDetail(qint64 elapsedSeconds);
QString elapsedLabel(qint64 elapsedSeconds);
bool inputEnabled(bool isSendingMessage, bool canSendMessages, bool hasPeopleDraft, bool privateLane);
bool showsStopButton(bool isSendingMessage, bool modelReady, bool localReplyPath);
// The armed lens wins over the loaded starter; an invalid map when neither.
QVariantMap activeToolLabel(const QVariant& lens, const QVariant& starter);
bool showsStarterStrip(bool hasStarters, const QString& draft);
bool isArmedLens(const QVariantMap& lens, const QVariant& armed);
// Buttons of "More recovery options", in order: fresh, velmora, safer, fallback, resend, models.
QStringList recoveryOptions(bool canRetryWithVelmora, bool offersSaferPreset, bool hasFallbackModel,
                            bool canResend);

// --- Message bubble ----------------------------------------------------------------------
// "system", "thinking", "user" or "assistant".
QString presentation(const QVariantMap& message);
// The trimmed text, or empty when absent or blank.
QString trimmedOptional(const QVariant& text);
QString residentTitle(const QVariantMap& identitySettings);
QString thinkingHeader(const QString& residentTitle, bool hasThinking);
QString systemCaption(const QString& residentTitle);
QString generatedImageCaption(const QVariantMap& image);
bool hasAssistantDetails(const QVariantMap& message);
QString detailsLabel(const QVariant& contextPack);
QString contextKindBadge(const QString& kind);
QString openButtonTitle(const QString& destination);
QStringList contextChips(const QVariantMap& contextPack);
QVariantList firstContextItems(const QVariantMap& contextPack);
// The link an Open button of a context item hands on: its id, title, preview and destination.
QVariantMap linkFromItem(const QVariantMap& item);
// The shell tab a tapped link selects: "profile", "models" or empty.
QString tabForLink(const QVariantMap& link);

}  // namespace velmora::ui::chat::rules
