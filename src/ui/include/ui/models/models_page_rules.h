#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// What the models page decides from the controller's published values: which sections show
// and in what order, each row's main button, badges and captions, and the page's derived
// texts. A model row is the models facet's row map (descriptor fields with "installed",
// "active", "fit", "access" {state, reason} and "transfer" {state, progress, message, bytes}).
namespace velmora::ui::models::rules {

// Page frame.
QStringList pageSections(bool signedIn, bool ready, bool showsOtherGuestModels, bool hasDownloads);
QStringList setupDetailsSections(bool signedIn, bool ready);
QStringList modelToolsSections(bool hasUnavailableModels, bool hasStorageBlock);
bool accessCardExpanded(bool hasToken, bool isEditingToken, bool showsGatedSetup);
QString modelToolsSubtitle(bool expanded);
// {id, title, symbol, url} per web app, in order.
QVariantList webApps();
QString webAppSheetBody(const QString& url);

// Setup, quick start and the reply check.
QString quickStartTitle(bool verified);
QString deviceStepDetail(const QString& deviceCapabilityLabel);
// The step that picks a model: the starting option and its download size, or, once a model is
// installed (installedName not empty), that model.
QString modelStepDetail(const QString& displayName, double estimatedStorageGB, const QString& installedName = {});
QString checkButtonTitle(bool verified);
QString installedSetupCaption(bool verified);
// The benchmark record's status and summary, or the texts for a model without one.
QString benchmarkStatus(const QVariant& benchmark);
QString benchmarkSummary(const QVariant& benchmark);
QString benchmarkButtonTitle(bool running);

// Chat model shelf.
struct ShelfAction {
    QString title;
    bool disabled = false;
    QString action;  // activate, download, setUp, approve, checkAccess or none
};
ShelfAction shelfAction(const QVariantMap& row);
QVariantMap shelfActionMap(const QVariantMap& row);
QString actionAccessibleName(const QVariantMap& row);
QStringList shelfBadges(const QVariantMap& row);
QString runtimeBadge(const QString& runtimeSupport);
QString fitBadge(const QString& fit);
QString statusCaption(const QVariantMap& row);
QString compactSpecLine(qint64 minimumMemoryGB, double estimatedStorageGB, bool supportsImage, bool supportsAudio);
// Halves away from zero: 0.375 gives 38.
int percent(double fraction);
QString downloadingText(double fraction);
// "1.2 GB of 2.6 GB • 12.5 MB/s • about 2 min left"; the parts not yet known are left out.
QString progressDetail(const QVariantMap& transfer);
QString byteText(qint64 bytes);
QString durationText(qint64 seconds);
// {symbol, foreground, background}; colours are "#rrggbb", or "accent" / "accentSoft" for the theme's.
QVariantMap visualStyle(const QString& id);
// For the downloads card: {text, button ("cancel", "retry" or ""), showsBar}.
QVariantMap downloadControl(const QVariantMap& transfer);
bool isBusy(const QVariantMap& transfer);

// Discovery.
QVariantMap discoveryAction(const QVariantMap& modelRow);
QStringList discoveryBadges(const QVariantMap& recommendation);
QStringList discoveryStateBadges(const QString& deviceCapabilityLabel, bool checking, bool checked);
QString discoveryCheckTitle(bool checking);

// Image studio.
QString defaultImagePrompt();
QString defaultNegativePrompt();
QString imageStatusBadge(bool ready);
QStringList imageModelBadges(const QVariantMap& row);
QString imageRowHint(bool installed);
bool imageRowDisabled(const QVariantMap& row, bool generating);
bool canGenerateImage(bool generating, bool ready, const QString& prompt);
QString generateButtonTitle(bool generating);
QString generatedImageTitle(const QString& id);

// Download access card and the lab-only models.
QString accessCardState(bool hasToken, bool isEditingToken, bool showsGatedSetup);
QString accessHeadline(bool hasToken);
QString accessFootnote(bool hasToken);
// tokenPrefix: how every access token starts (the models facet's accessTokenPrefix).
QString tokenStepDetail(const QString& tokenPrefix);
QString saveTokenTitle(bool hasToken);
// "Cancel", "Hide setup", or "" when the button is absent.
QString dismissTokenTitle(bool hasToken, bool showsGatedSetup);
QStringList labOnlyBadges(const QVariantMap& row);
QString labOnlyDetail(const QVariantMap& row);
QString labOnlyButtonTitle(const QString& runtimeSupport);

// Storage cards.
qint64 modelsBytes(const QVariantMap& report);
qint64 grandTotalBytes(const QVariantMap& report);
QString storageStatusLine(bool refreshing, const QVariantMap& report);
// {label, value} tiles.
QVariantList storageFigures(const QVariantMap& report);
// {title, action}: clearTemp or clearChats.
QVariantList cleanupButtons(const QVariantMap& report);
// {title, symbol, action, primary}: openSettings, refresh, clearTemp, clearChats.
QVariantList recoveryButtons(const QVariantMap& report);
QString recoveryTitle(const QString& compactDisplayName);

// Runtime controls.
QVariantList presetChips();
QString presetTitle(const QString& preset);
// {id, label, help} for each allowed backend preference, in the limits' order.
QVariantList backendModes(const QStringList& allowed);
QString backendLabel(const QString& preference);
QString backendHelp(const QString& preference);
QString contextHelperText(qint64 tokens, qint64 upperBound);
QString replyCapHelperText(qint64 tokens, qint64 upperBound);
double creativity(double temperature);
QString creativityLabel(double creativity);
QString tokensText(qint64 tokens);
QString decimalText(double value);

}  // namespace velmora::ui::models::rules
