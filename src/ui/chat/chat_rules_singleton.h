#pragma once
#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include "ui/chat/chat_rules.h"

namespace velmora::ui::chat {

// The chat rules as QML calls them (ChatRules.timelineStamp(...)); see chat_rules.h.
class ChatRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString timelineStamp(const QVariantList& messages) {
        const QDateTime now = QDateTime::currentDateTime();
        return rules::timelineStamp(rules::timelineDate(messages, now), now, QLocale().name(),
                                    QTimeZone::systemTimeZone());
    }
    Q_INVOKABLE static double maxBubbleWidth(double w) { return rules::maxBubbleWidth(w); }
    Q_INVOKABLE static double maxUserBubbleWidth(double w) { return rules::maxUserBubbleWidth(w); }
    Q_INVOKABLE static bool showsPeopleIntro(const QString& name, bool privateLane, const QVariantList& messages) {
        return rules::showsPeopleIntro(name, privateLane, messages);
    }
    Q_INVOKABLE static QString modelSwitcherTitle(bool server) { return rules::modelSwitcherTitle(server); }
    Q_INVOKABLE static QString modelSwitcherSubtitle(bool server, const QString& kind, bool installed, bool verified,
                                                     bool selectable) {
        return rules::modelSwitcherSubtitle(server, kind, installed, verified, selectable);
    }
    Q_INVOKABLE static QString visibleAssistantWarning(const QString& w, bool recovery) {
        return rules::visibleAssistantWarning(w, recovery);
    }
    Q_INVOKABLE static bool hasAssistantReplyDetails(const QVariantList& m) { return rules::hasAssistantReplyDetails(m); }
    Q_INVOKABLE static QString laneSwitchTitle(bool signedIn, bool privateLane) {
        return rules::laneSwitchTitle(signedIn, privateLane);
    }
    Q_INVOKABLE static QString laneSwitchSymbol(bool privateLane) { return rules::laneSwitchSymbol(privateLane); }
    Q_INVOKABLE static QString chatExportTitle(bool upload) { return rules::chatExportTitle(upload); }
    Q_INVOKABLE static QString presetTitle(const QString& p) { return rules::presetTitle(p); }
    Q_INVOKABLE static QStringList presetChipOrder() { return rules::presetChipOrder(); }
    Q_INVOKABLE static QString saferPreset(double memoryGB, const QString& recommended) {
        return rules::saferPreset(memoryGB, recommended);
    }
    Q_INVOKABLE static QString modelMenuCaption(bool active, const QString& matching, bool ready,
                                                const QString& support) {
        return rules::modelMenuCaption(active, matching, ready, support);
    }
    Q_INVOKABLE static bool sendsFromKeyboard(bool canSend, bool sending, const QString& draft) {
        return rules::sendsFromKeyboard(canSend, sending, draft);
    }
    Q_INVOKABLE static QString statusSlot(bool local, bool started, bool ready, bool verified, bool recovery) {
        return rules::statusSlot(local, started, ready, verified, recovery);
    }
    Q_INVOKABLE static qint64 elapsedSeconds(const QDateTime& start, const QDateTime& tick) {
        return rules::elapsedSeconds(start, tick);
    }
    Q_INVOKABLE static QString writingTitle(bool output) { return rules::writingTitle(output); }
    Q_INVOKABLE static QString writingDetail(qint64 s) { return rules::writingDetail(s); }
    Q_INVOKABLE static QString elapsedLabel(qint64 s) { return rules::elapsedLabel(s); }
    Q_INVOKABLE static bool inputEnabled(bool sending, bool canSend, bool people, bool privateLane) {
        return rules::inputEnabled(sending, canSend, people, privateLane);
    }
    Q_INVOKABLE static bool showsStopButton(bool sending, bool ready, bool local) {
        return rules::showsStopButton(sending, ready, local);
    }
    Q_INVOKABLE static QVariantMap activeToolLabel(const QVariant& lens, const QVariant& starter) {
        return rules::activeToolLabel(lens, starter);
    }
    Q_INVOKABLE static bool showsStarterStrip(bool has, const QString& draft) { return rules::showsStarterStrip(has, draft); }
    Q_INVOKABLE static bool isArmedLens(const QVariantMap& lens, const QVariant& armed) {
        return rules::isArmedLens(lens, armed);
    }
    Q_INVOKABLE static QStringList recoveryOptions(bool velmora, bool safer, bool fallback, bool resend) {
        return rules::recoveryOptions(velmora, safer, fallback, resend);
    }
    Q_INVOKABLE static QString residentTitle(const QVariantMap& identity) { return rules::residentTitle(identity); }
    Q_INVOKABLE static QString thinkingHeader(const QString& r, bool thinking) { return rules::thinkingHeader(r, thinking); }
    Q_INVOKABLE static QString systemCaption(const QString& r) { return rules::systemCaption(r); }
    Q_INVOKABLE static QString generatedImageCaption(const QVariantMap& i) { return rules::generatedImageCaption(i); }
    Q_INVOKABLE static QString detailsLabel(const QVariant& pack) { return rules::detailsLabel(pack); }
    Q_INVOKABLE static QString contextKindBadge(const QString& k) { return rules::contextKindBadge(k); }
    Q_INVOKABLE static QString openButtonTitle(const QString& d) { return rules::openButtonTitle(d); }
    Q_INVOKABLE static QStringList contextChips(const QVariantMap& p) { return rules::contextChips(p); }
    Q_INVOKABLE static QVariantList firstContextItems(const QVariantMap& p) { return rules::firstContextItems(p); }
    Q_INVOKABLE static QVariantMap linkFromItem(const QVariantMap& i) { return rules::linkFromItem(i); }
    Q_INVOKABLE static QString tabForLink(const QVariantMap& l) { return rules::tabForLink(l); }
    Q_INVOKABLE static bool isBlank(const QString& text);
    // Replaces what the clipboard holds with the text, as plain text.
    Q_INVOKABLE static void copyText(const QString& text);
};

}  // namespace velmora::ui::chat
