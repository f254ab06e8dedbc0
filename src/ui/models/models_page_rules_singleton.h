#pragma once
#include <QtQml/qqmlregistration.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QObject>

#include "ui/linux_wording.h"
#include "ui/models/models_page_rules.h"

namespace velmora::ui::models {

// The models page's rules as QML calls them (ModelsPageRules.shelfBadges(row)); see
// models_page_rules.h.
class ModelsPageRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QStringList pageSections(bool signedIn, bool ready, bool showsOtherGuestModels,
                                                bool hasDownloads) {
        return rules::pageSections(signedIn, ready, showsOtherGuestModels, hasDownloads);
    }
    Q_INVOKABLE static QStringList setupDetailsSections(bool signedIn, bool ready) {
        return rules::setupDetailsSections(signedIn, ready);
    }
    Q_INVOKABLE static QStringList modelToolsSections(bool hasUnavailableModels, bool hasStorageBlock) {
        return rules::modelToolsSections(hasUnavailableModels, hasStorageBlock);
    }
    Q_INVOKABLE static bool accessCardExpanded(bool hasToken, bool isEditingToken, bool showsGatedSetup) {
        return rules::accessCardExpanded(hasToken, isEditingToken, showsGatedSetup);
    }
    Q_INVOKABLE static QString modelToolsSubtitle(bool expanded) { return rules::modelToolsSubtitle(expanded); }
    Q_INVOKABLE static QVariantList webApps() { return rules::webApps(); }
    Q_INVOKABLE static QString webAppSheetBody(const QString& url) { return rules::webAppSheetBody(url); }
    Q_INVOKABLE static QString quickStartTitle(bool verified) { return rules::quickStartTitle(verified); }
    Q_INVOKABLE static QString deviceStepDetail(const QString& deviceCapabilityLabel) {
        return rules::deviceStepDetail(deviceCapabilityLabel);
    }
    Q_INVOKABLE static QString modelStepDetail(const QString& displayName, double estimatedStorageGB,
                                               const QString& installedName) {
        return rules::modelStepDetail(displayName, estimatedStorageGB, installedName);
    }
    Q_INVOKABLE static QString checkButtonTitle(bool verified) { return rules::checkButtonTitle(verified); }
    Q_INVOKABLE static QString installedSetupCaption(bool verified) { return rules::installedSetupCaption(verified); }
    Q_INVOKABLE static QString benchmarkStatus(const QVariant& benchmark) { return rules::benchmarkStatus(benchmark); }
    Q_INVOKABLE static QString benchmarkSummary(const QVariant& benchmark) {
        return rules::benchmarkSummary(benchmark);
    }
    Q_INVOKABLE static QString benchmarkButtonTitle(bool running) { return rules::benchmarkButtonTitle(running); }
    Q_INVOKABLE static QVariantMap shelfActionMap(const QVariantMap& row) { return rules::shelfActionMap(row); }
    Q_INVOKABLE static QString actionAccessibleName(const QVariantMap& row) { return rules::actionAccessibleName(row); }
    Q_INVOKABLE static QStringList shelfBadges(const QVariantMap& row) { return rules::shelfBadges(row); }
    Q_INVOKABLE static QString runtimeBadge(const QString& runtimeSupport) {
        return rules::runtimeBadge(runtimeSupport);
    }
    Q_INVOKABLE static QString fitBadge(const QString& fit) { return rules::fitBadge(fit); }
    Q_INVOKABLE static QString statusCaption(const QVariantMap& row) { return rules::statusCaption(row); }
    Q_INVOKABLE static QString compactSpecLine(qint64 minimumMemoryGB, double estimatedStorageGB, bool supportsImage,
                                               bool supportsAudio) {
        return rules::compactSpecLine(minimumMemoryGB, estimatedStorageGB, supportsImage, supportsAudio);
    }
    Q_INVOKABLE static int percent(double fraction) { return rules::percent(fraction); }
    Q_INVOKABLE static QString downloadingText(double fraction) { return rules::downloadingText(fraction); }
    Q_INVOKABLE static QString progressDetail(const QVariantMap& transfer) { return rules::progressDetail(transfer); }
    Q_INVOKABLE static QString byteText(qint64 bytes) { return rules::byteText(bytes); }
    Q_INVOKABLE static QString durationText(qint64 seconds) { return rules::durationText(seconds); }
    Q_INVOKABLE static QVariantMap visualStyle(const QString& id) { return rules::visualStyle(id); }
    Q_INVOKABLE static QVariantMap downloadControl(const QVariantMap& transfer) {
        return rules::downloadControl(transfer);
    }
    Q_INVOKABLE static bool isBusy(const QVariantMap& transfer) { return rules::isBusy(transfer); }
    Q_INVOKABLE static QVariantMap discoveryAction(const QVariantMap& modelRow) {
        return rules::discoveryAction(modelRow);
    }
    Q_INVOKABLE static QStringList discoveryBadges(const QVariantMap& recommendation) {
        return rules::discoveryBadges(recommendation);
    }
    Q_INVOKABLE static QStringList discoveryStateBadges(const QString& deviceCapabilityLabel, bool checking,
                                                        bool checked) {
        return rules::discoveryStateBadges(deviceCapabilityLabel, checking, checked);
    }
    Q_INVOKABLE static QString discoveryCheckTitle(bool checking) { return rules::discoveryCheckTitle(checking); }
    Q_INVOKABLE static QString defaultImagePrompt() { return rules::defaultImagePrompt(); }
    Q_INVOKABLE static QString defaultNegativePrompt() { return rules::defaultNegativePrompt(); }
    Q_INVOKABLE static QString imageStatusBadge(bool ready) { return rules::imageStatusBadge(ready); }
    Q_INVOKABLE static QStringList imageModelBadges(const QVariantMap& row) { return rules::imageModelBadges(row); }
    Q_INVOKABLE static QString imageRowHint(bool installed) { return rules::imageRowHint(installed); }
    Q_INVOKABLE static bool imageRowDisabled(const QVariantMap& row, bool generating) {
        return rules::imageRowDisabled(row, generating);
    }
    Q_INVOKABLE static bool canGenerateImage(bool generating, bool ready, const QString& prompt) {
        return rules::canGenerateImage(generating, ready, prompt);
    }
    Q_INVOKABLE static QString generateButtonTitle(bool generating) { return rules::generateButtonTitle(generating); }
    Q_INVOKABLE static QString generatedImageTitle(const QString& id) { return rules::generatedImageTitle(id); }
    Q_INVOKABLE static QString accessCardState(bool hasToken, bool isEditingToken, bool showsGatedSetup) {
        return rules::accessCardState(hasToken, isEditingToken, showsGatedSetup);
    }
    Q_INVOKABLE static QString accessHeadline(bool hasToken) { return rules::accessHeadline(hasToken); }
    Q_INVOKABLE static QString accessFootnote(bool hasToken) { return rules::accessFootnote(hasToken); }
    Q_INVOKABLE static QString tokenStepDetail(const QString& tokenPrefix) { return rules::tokenStepDetail(tokenPrefix); }
    Q_INVOKABLE static QString saveTokenTitle(bool hasToken) { return rules::saveTokenTitle(hasToken); }
    Q_INVOKABLE static QString dismissTokenTitle(bool hasToken, bool showsGatedSetup) {
        return rules::dismissTokenTitle(hasToken, showsGatedSetup);
    }
    Q_INVOKABLE static QStringList labOnlyBadges(const QVariantMap& row) { return rules::labOnlyBadges(row); }
    Q_INVOKABLE static QString labOnlyDetail(const QVariantMap& row) { return rules::labOnlyDetail(row); }
    Q_INVOKABLE static QString labOnlyButtonTitle(const QString& runtimeSupport) {
        return rules::labOnlyButtonTitle(runtimeSupport);
    }
    Q_INVOKABLE static QString storageStatusLine(bool refreshing, const QVariantMap& report) {
        return rules::storageStatusLine(refreshing, report);
    }
    Q_INVOKABLE static QVariantList storageFigures(const QVariantMap& report) { return rules::storageFigures(report); }
    Q_INVOKABLE static QVariantList cleanupButtons(const QVariantMap& report) { return rules::cleanupButtons(report); }
    Q_INVOKABLE static QVariantList recoveryButtons(const QVariantMap& report) {
        return rules::recoveryButtons(report);
    }
    Q_INVOKABLE static QString recoveryTitle(const QString& compactDisplayName) {
        return rules::recoveryTitle(compactDisplayName);
    }
    Q_INVOKABLE static QVariantList presetChips() { return rules::presetChips(); }
    Q_INVOKABLE static QString presetTitle(const QString& preset) { return rules::presetTitle(preset); }
    Q_INVOKABLE static QVariantList backendModes(const QStringList& allowed) { return rules::backendModes(allowed); }
    Q_INVOKABLE static QString backendLabel(const QString& preference) { return rules::backendLabel(preference); }
    Q_INVOKABLE static QString backendHelp(const QString& preference) { return rules::backendHelp(preference); }
    Q_INVOKABLE static QString contextHelperText(qint64 tokens, qint64 upperBound) {
        return rules::contextHelperText(tokens, upperBound);
    }
    Q_INVOKABLE static QString replyCapHelperText(qint64 tokens, qint64 upperBound) {
        return rules::replyCapHelperText(tokens, upperBound);
    }
    Q_INVOKABLE static double creativity(double temperature) { return rules::creativity(temperature); }
    Q_INVOKABLE static QString creativityLabel(double creativity) { return rules::creativityLabel(creativity); }
    Q_INVOKABLE static QString tokensText(qint64 tokens) { return rules::tokensText(tokens); }
    Q_INVOKABLE static QString decimalText(double value) { return rules::decimalText(value); }
    // The clipboard's plain text, for pasting a token.
    Q_INVOKABLE static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    // A sentence of the page as a Linux user should read it (see linux_wording.h).
    Q_INVOKABLE static QString linux(const QString& sentence) { return linuxWording(sentence); }
};

}  // namespace velmora::ui::models
