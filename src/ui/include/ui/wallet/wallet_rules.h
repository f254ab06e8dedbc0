#pragma once
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The Wallet page's texts, counts, colours and choices over the wallet facet's published
// values (wallets and snapshots as maps), as plain functions so they are tested without QML.
namespace velmora::ui::wallet::rules {

// --- Page ----------------------------------------------------------------------------------
// "just now" within a minute either way, else the full relative phrase ("5 minutes ago").
QString relativeDate(const QDateTime& date, const QDateTime& now);

// --- Hero ----------------------------------------------------------------------------------
// Assets of every wallet's latest read; hiding balances does not change it.
int visibleAssetCount(const QVariantMap& snapshots);
// "None", "Mainnet", "Testnet" or "Both" for the networks of the stored wallets.
QString networkSummary(const QVariantList& wallets);
// The newest read of any wallet, relative to now; "Not yet" without one.
QString latestReadLabel(const QVariantMap& snapshots, const QDateTime& now);
QString walletCountLabel(int count);  // "wallet here" / "wallets here"
QString assetCountLabel(int count);   // "asset visible" / "assets visible"
// {text, symbol} of the button that hides or shows balances.
QVariantMap balanceButton(bool hidesBalances);

// --- Shelf ---------------------------------------------------------------------------------
// "2 encrypted entries · balances are read only when you ask" (entry for exactly one).
QString shelfCountLine(int count);
// {text, symbol} of the add toggle: "Add wallet" / "Close".
QVariantMap addToggle(bool showsAddWallet);

// --- Wallet card ---------------------------------------------------------------------------
QColor networkTint(const QString& network);
QColor assetColor(const QString& symbol, const QColor& accent);
// The badge: the symbol's first four characters, upper-cased; 11 pt up to three, else 9.
QString badgeText(const QString& symbol);
int badgeFontSize(const QString& symbol);
// What the balance area shows: "assets" with a read, else "reading", "failed" after a read
// that failed, or "unread".
QString balanceArea(bool hasSnapshot, bool isRefreshing, bool readFailed = false);
QString readButtonTitle(bool isRefreshing);
// "3 visible on testnet".
QString summaryLine(int assetCount, const QString& network);
// "Read " and the relative time of the snapshot's readAt.
QString readTimeLabel(const QString& readAt, const QDateTime& now);
QString assetKindLine(const QVariantMap& asset);               // "Native asset" or the symbol
QString assetAmount(const QVariantMap& asset, bool hidesBalances);  // "••••••" while hidden
QString assetUnitLine(const QVariantMap& asset, bool hidesBalances);  // "Hidden" while hidden

// --- Private offers ------------------------------------------------------------------------
// "STRONG LOCAL FIT" from 0.74, "GOOD LOCAL FIT" from 0.48, else (and for NaN) "POSSIBLE LOCAL FIT".
QString fitLabel(double coverage);
QStringList facetChips(const QStringList& facetLabels);  // the first three
QStringList reasonRows(const QStringList& localReasons);  // the first four
// "Looked at transiently on this computer: a, b." over the first five titles; empty without any.
QString sourceLine(const QStringList& sourceTitles);
// What the section's body shows while offers are on, for a search state ("idle", "loading",
// "noLocalContext", "ready", "failed"): {kind: "state"|"loading"|"matches", title, detail, symbol}.
QVariantMap offerContent(const QString& state, int catalogCount, int matchCount, const QString& failure);
// {text, symbol, enabled} of the first offers button.
QVariantMap offerSearchButton(bool offersEnabled, const QString& state);
QString matchedHereLine(int matchCount);
QString consideredLine(int documentsConsidered);

// --- Fields --------------------------------------------------------------------------------
// A pasted address without the spaces and line breaks around it.
QString trimmedAddressInput(const QString& text);

// --- Safety boundary -----------------------------------------------------------------------
// The four fixed promises: {title, detail, symbol}, in order.
QVariantList safetyItems();

}  // namespace velmora::ui::wallet::rules
