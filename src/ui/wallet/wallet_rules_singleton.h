#pragma once
#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "ui/wallet/wallet_rules.h"

namespace velmora::ui::wallet {

// The Wallet page's rules as QML calls them (WalletRules.shelfCountLine(n)); see wallet_rules.h.
// Rules that depend on the time take the page's clock tick.
class WalletRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static int visibleAssetCount(const QVariantMap& s) { return rules::visibleAssetCount(s); }
    Q_INVOKABLE static QString networkSummary(const QVariantList& w) { return rules::networkSummary(w); }
    Q_INVOKABLE static QString latestReadLabel(const QVariantMap& s, const QDateTime& now) {
        return rules::latestReadLabel(s, now);
    }
    Q_INVOKABLE static QString walletCountLabel(int n) { return rules::walletCountLabel(n); }
    Q_INVOKABLE static QString assetCountLabel(int n) { return rules::assetCountLabel(n); }
    Q_INVOKABLE static QVariantMap balanceButton(bool hides) { return rules::balanceButton(hides); }
    Q_INVOKABLE static QString shelfCountLine(int n) { return rules::shelfCountLine(n); }
    Q_INVOKABLE static QVariantMap addToggle(bool shows) { return rules::addToggle(shows); }
    Q_INVOKABLE static QColor networkTint(const QString& n) { return rules::networkTint(n); }
    Q_INVOKABLE static QColor assetColor(const QString& s, const QColor& accent) { return rules::assetColor(s, accent); }
    Q_INVOKABLE static QString badgeText(const QString& s) { return rules::badgeText(s); }
    Q_INVOKABLE static int badgeFontSize(const QString& s) { return rules::badgeFontSize(s); }
    Q_INVOKABLE static QString balanceArea(bool snapshot, bool refreshing, bool failed) {
        return rules::balanceArea(snapshot, refreshing, failed);
    }
    Q_INVOKABLE static QString readButtonTitle(bool refreshing) { return rules::readButtonTitle(refreshing); }
    Q_INVOKABLE static QString summaryLine(int n, const QString& network) { return rules::summaryLine(n, network); }
    Q_INVOKABLE static QString readTimeLabel(const QString& readAt, const QDateTime& now) {
        return rules::readTimeLabel(readAt, now);
    }
    Q_INVOKABLE static QString assetKindLine(const QVariantMap& a) { return rules::assetKindLine(a); }
    Q_INVOKABLE static QString assetAmount(const QVariantMap& a, bool hides) { return rules::assetAmount(a, hides); }
    Q_INVOKABLE static QString assetUnitLine(const QVariantMap& a, bool hides) { return rules::assetUnitLine(a, hides); }
    Q_INVOKABLE static QString fitLabel(double coverage) { return rules::fitLabel(coverage); }
    Q_INVOKABLE static QStringList facetChips(const QStringList& l) { return rules::facetChips(l); }
    Q_INVOKABLE static QStringList reasonRows(const QStringList& r) { return rules::reasonRows(r); }
    Q_INVOKABLE static QString sourceLine(const QStringList& t) { return rules::sourceLine(t); }
    Q_INVOKABLE static QVariantMap offerContent(const QString& state, int catalogCount, int matchCount,
                                                const QString& failure) {
        return rules::offerContent(state, catalogCount, matchCount, failure);
    }
    Q_INVOKABLE static QVariantMap offerSearchButton(bool enabled, const QString& state) {
        return rules::offerSearchButton(enabled, state);
    }
    Q_INVOKABLE static QString matchedHereLine(int n) { return rules::matchedHereLine(n); }
    Q_INVOKABLE static QString consideredLine(int n) { return rules::consideredLine(n); }
    Q_INVOKABLE static QString trimmedAddressInput(const QString& t) { return rules::trimmedAddressInput(t); }
    Q_INVOKABLE static QVariantList safetyItems() { return rules::safetyItems(); }
};

}  // namespace velmora::ui::wallet
