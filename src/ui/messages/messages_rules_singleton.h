#pragma once
#include <QLocale>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "ui/messages/messages_rules.h"

namespace velmora::ui::messages {

// The Messages companion's rules as QML calls them (MessagesRules.roleTitle(...)); see messages_rules.h.
class MessagesRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QStringList reviewChoices() { return rules::reviewChoices(); }
    Q_INVOKABLE static QString roleTitle(const QString& r) { return rules::roleTitle(r); }
    Q_INVOKABLE static QString roleShortLabel(const QString& r) { return rules::roleShortLabel(r); }
    Q_INVOKABLE static QString roleSymbol(const QString& r) { return rules::roleSymbol(r); }
    Q_INVOKABLE static QString insightKindSymbol(const QString& k) { return rules::insightKindSymbol(k); }
    Q_INVOKABLE static QString evidenceLine(double c, int n) { return rules::evidenceLine(c, n); }
    Q_INVOKABLE static QString reviewSubtitle(int n, const QString& range) { return rules::reviewSubtitle(n, range); }
    Q_INVOKABLE static QString importanceLabel(double s) { return rules::importanceLabel(s); }
    Q_INVOKABLE static QString suggestionLine(const QString& selected, const QString& suggested, double c,
                                              const QStringList& reasons) {
        return rules::suggestionLine(selected, suggested, c, reasons);
    }
    Q_INVOKABLE static QString localContextLine(int n, const QStringList& titles) {
        return rules::localContextLine(n, titles);
    }
    Q_INVOKABLE static QString insightTitlesLine(const QVariantList& insights) {
        return rules::insightTitlesLine(insights);
    }
    Q_INVOKABLE static QString batchHeaderLine(int n) { return rules::batchHeaderLine(n); }
    Q_INVOKABLE static bool isUsableName(const QString& name) { return rules::isUsableName(name); }
    Q_INVOKABLE static QString initials(const QString& name) { return rules::initials(name); }
    Q_INVOKABLE static QString conversationCountLine(int sent, int total) {
        return rules::conversationCountLine(sent, total);
    }
    Q_INVOKABLE static QString abbreviatedDate(const QDateTime& date) {
        return rules::abbreviatedDate(date, QLocale().name(), QTimeZone::systemTimeZone());
    }
    Q_INVOKABLE static QString windowHoldingLastMessage(const QDateTime& last, const QString& window) {
        return rules::windowHoldingLastMessage(last, window, QDateTime::currentDateTimeUtc());
    }
    Q_INVOKABLE static QString windowHint(const QDateTime& last) {
        return rules::windowHint(last, QLocale().name(), QTimeZone::systemTimeZone());
    }
    Q_INVOKABLE static QString useWindowTitle(const QString& window) { return rules::useWindowTitle(window); }
    Q_INVOKABLE static QString connectPersonTitle(bool saved) { return rules::connectPersonTitle(saved); }
    Q_INVOKABLE static QString peopleMapButtonTitle(bool analyzing, bool hasCandidates) {
        return rules::peopleMapButtonTitle(analyzing, hasCandidates);
    }
    Q_INVOKABLE static bool peopleMapButtonEnabled(bool analyzing, int count, bool contacts, bool saved) {
        return rules::peopleMapButtonEnabled(analyzing, count, contacts, saved);
    }
    Q_INVOKABLE static QString analysisProgressText(int done, int total) {
        return rules::analysisProgressText(done, total);
    }
    Q_INVOKABLE static QString bridgeDisplayName(const QString& n) { return rules::bridgeDisplayName(n); }
    Q_INVOKABLE static QString bridgePhotosTitle(int n) { return rules::bridgePhotosTitle(n); }
    Q_INVOKABLE static QString bridgeAccessibleName(int n, const QString& name) {
        return rules::bridgeAccessibleName(n, name);
    }
    Q_INVOKABLE static QString photoBlockTitle(int n) { return rules::photoBlockTitle(n); }
    Q_INVOKABLE static QString savedHeaderLine(int n, const QString& summary) {
        return rules::savedHeaderLine(n, summary);
    }
    Q_INVOKABLE static QString connectionSummary(const QString& role, const QStringList& aliases, int photos) {
        return rules::connectionSummary(role, aliases, photos);
    }
    Q_INVOKABLE static QString mentionLine(int n) { return rules::mentionLine(n); }
    Q_INVOKABLE static QString forgetTitle(const QString& name) { return rules::forgetTitle(name); }
    Q_INVOKABLE static QVariantList personNotes(const QVariant& source, const QString& id) {
        return rules::personNotes(source, id);
    }
    Q_INVOKABLE static QString visionCaption(const QVariant& model) { return rules::visionCaption(model); }
};

}  // namespace velmora::ui::messages
