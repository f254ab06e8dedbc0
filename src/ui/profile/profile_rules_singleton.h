#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "ui/profile/profile_rules.h"

namespace velmora::ui::profile {

// The profile page's rules as QML calls them (ProfileRules.cardTitle(...)); see profile_rules.h.
class ProfileRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QStringList headerChips(int connected, int highlights, bool hasVault, int docs) {
        return rules::headerChips(connected, highlights, hasVault, docs);
    }
    Q_INVOKABLE static QString dataToolsSubtitle(bool open) { return rules::dataToolsSubtitle(open); }
    Q_INVOKABLE static QString cardTitle(bool discord) { return rules::cardTitle(discord); }
    Q_INVOKABLE static QString cardDescription(bool discord) { return rules::cardDescription(discord); }
    Q_INVOKABLE static QStringList cardChips(bool discord, bool imported) { return rules::cardChips(discord, imported); }
    Q_INVOKABLE static QString cardDefaultSummary(bool discord) { return rules::cardDefaultSummary(discord); }
    Q_INVOKABLE static QString cardButtonTitle(bool discord, bool imported) {
        return rules::cardButtonTitle(discord, imported);
    }
    Q_INVOKABLE static QString cardButtonSymbol(bool discord) { return rules::cardButtonSymbol(discord); }
    Q_INVOKABLE static QString sheetTitle(bool discord) { return rules::sheetTitle(discord); }
    Q_INVOKABLE static QString sheetExplanation(bool discord) { return rules::sheetExplanation(discord); }
    Q_INVOKABLE static QString sheetScanningText(bool discord) { return rules::sheetScanningText(discord); }
    Q_INVOKABLE static QString sheetManualButtonTitle(bool discord) { return rules::sheetManualButtonTitle(discord); }
    Q_INVOKABLE static QStringList sheetNameFilters(bool discord) { return rules::sheetNameFilters(discord); }
    Q_INVOKABLE static QString candidateKindLabel(bool discord, const QString& kind) {
        return rules::candidateKindLabel(discord, kind);
    }
    Q_INVOKABLE static QString candidateSymbol(bool discord, const QString& kind) {
        return rules::candidateSymbol(discord, kind);
    }
    Q_INVOKABLE static QString candidateMetadata(bool discord, qint64 sizeBytes, const QDateTime& modifiedAt) {
        return rules::candidateMetadata(discord, sizeBytes, modifiedAt, QLocale(), QTimeZone::systemTimeZone());
    }
    Q_INVOKABLE static bool showsErrorText(const QString& text) { return rules::showsErrorText(text); }
    Q_INVOKABLE static bool canScan(bool scanning, bool importing) { return rules::canScan(scanning, importing); }
    Q_INVOKABLE static bool canImportRow(bool scanning, bool importing) {
        return rules::canImportRow(scanning, importing);
    }
    Q_INVOKABLE static QString moreDocumentsLine(qint64 documents) { return rules::moreDocumentsLine(documents); }
};

}  // namespace velmora::ui::profile
