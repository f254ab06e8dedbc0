#include "ui/wallet/wallet_rules.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "records/relative_date.h"
#include "ui/chat/chat_rules.h"
#include "ui/chat/unicode_text.h"
#include "ui/linux_wording.h"

namespace velmora::ui::wallet::rules {
namespace {

std::optional<QDateTime> readAt(const QVariant& snapshot) {
    return chat::rules::parseInternetDate(snapshot.toMap().value(QStringLiteral("readAt")).toString());
}

records::Date recordsDate(const QDateTime& date) {
    return records::Date(std::chrono::microseconds(date.toMSecsSinceEpoch() * 1000));
}

QVariantMap labelled(const QString& text, const QString& symbol) {
    return {{QStringLiteral("text"), text}, {QStringLiteral("symbol"), symbol}};
}

QVariantMap content(const QString& kind, const QString& title = {}, const QString& detail = {},
                    const QString& symbol = {}) {
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("title"), title},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("symbol"), symbol}};
}

}  // namespace

QString relativeDate(const QDateTime& date, const QDateTime& now) {
    if (std::llabs(date.msecsTo(now)) < 60'000) return QStringLiteral("just now");
    return QString::fromStdString(records::relativeDateText(recordsDate(date), recordsDate(now)));
}

int visibleAssetCount(const QVariantMap& snapshots) {
    int count = 0;
    for (const QVariant& snapshot : snapshots) count += snapshot.toMap().value(QStringLiteral("assets")).toList().size();
    return count;
}

QString networkSummary(const QVariantList& wallets) {
    bool mainnet = false, testnet = false;
    for (const QVariant& wallet : wallets) {
        const QString network = wallet.toMap().value(QStringLiteral("network")).toString();
        mainnet = mainnet || network == QLatin1String("mainnet");
        testnet = testnet || network == QLatin1String("testnet");
    }
    if (mainnet && testnet) return QStringLiteral("Both");
    if (mainnet) return QStringLiteral("Mainnet");
    if (testnet) return QStringLiteral("Testnet");
    return QStringLiteral("None");
}

QString latestReadLabel(const QVariantMap& snapshots, const QDateTime& now) {
    std::optional<QDateTime> latest;
    for (const QVariant& snapshot : snapshots) {
        if (const auto date = readAt(snapshot); date && (!latest || *date > *latest)) latest = date;
    }
    return latest ? relativeDate(*latest, now) : QStringLiteral("Not yet");
}

QString walletCountLabel(int count) {
    return count == 1 ? QStringLiteral("wallet here") : QStringLiteral("wallets here");
}

QString assetCountLabel(int count) {
    return count == 1 ? QStringLiteral("asset visible") : QStringLiteral("assets visible");
}

QVariantMap balanceButton(bool hidesBalances) {
    return hidesBalances ? labelled(QStringLiteral("Show balances"), QStringLiteral("eye.fill"))
                         : labelled(QStringLiteral("Hide balances"), QStringLiteral("eye.slash.fill"));
}

QString shelfCountLine(int count) {
    return QStringLiteral("%1 encrypted entr%2 · balances are read only when you ask")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
}

QVariantMap addToggle(bool showsAddWallet) {
    return showsAddWallet ? labelled(QStringLiteral("Close"), QStringLiteral("xmark"))
                          : labelled(QStringLiteral("Add wallet"), QStringLiteral("plus"));
}

QColor networkTint(const QString& network) {
    return network == QLatin1String("mainnet") ? QColor::fromRgbF(0.10f, 0.53f, 0.38f)
                                               : QColor::fromRgbF(0.40f, 0.26f, 0.78f);
}

QColor assetColor(const QString& symbol, const QColor& accent) {
    const QString lowered = symbol.toLower();
    if (lowered == QLatin1String("stx")) return QColor::fromRgbF(0.34f, 0.22f, 0.80f);
    if (lowered == QLatin1String("sbtc")) return QColor::fromRgbF(0.95f, 0.47f, 0.10f);
    if (lowered == QLatin1String("pepe")) return accent;
    return QColor::fromRgbF(0.18f, 0.48f, 0.74f);
}

QString badgeText(const QString& symbol) {
    return symbol.left(chat::unicode::offsetAfterCharacters(symbol, 4)).toUpper();
}

int badgeFontSize(const QString& symbol) { return chat::unicode::characterCount(symbol) <= 3 ? 11 : 9; }

QString balanceArea(bool hasSnapshot, bool isRefreshing, bool readFailed) {
    if (hasSnapshot) return QStringLiteral("assets");
    if (isRefreshing) return QStringLiteral("reading");
    return readFailed ? QStringLiteral("failed") : QStringLiteral("unread");
}

QString readButtonTitle(bool isRefreshing) {
    return isRefreshing ? QStringLiteral("Reading") : QStringLiteral("Read balances");
}

QString summaryLine(int assetCount, const QString& network) {
    return QStringLiteral("%1 visible on %2")
        .arg(assetCount)
        .arg(network == QLatin1String("mainnet") ? QStringLiteral("mainnet") : QStringLiteral("testnet"));
}

QString readTimeLabel(const QString& readAtText, const QDateTime& now) {
    const auto date = chat::rules::parseInternetDate(readAtText);
    return QStringLiteral("Read ") + (date ? relativeDate(*date, now) : QStringLiteral("just now"));
}

QString assetKindLine(const QVariantMap& asset) {
    if (asset.value(QStringLiteral("kind")).toString() == QLatin1String("native")) return QStringLiteral("Native asset");
    return asset.value(QStringLiteral("symbol")).toString();
}

QString assetAmount(const QVariantMap& asset, bool hidesBalances) {
    if (hidesBalances) return QStringLiteral("••••••");
    return asset.value(QStringLiteral("displayAmount")).toString();
}

QString assetUnitLine(const QVariantMap& asset, bool hidesBalances) {
    if (hidesBalances) return QStringLiteral("Hidden");
    return asset.value(QStringLiteral("symbol")).toString();
}

QString fitLabel(double coverage) {
    if (coverage >= 0.74) return QStringLiteral("STRONG LOCAL FIT");
    if (coverage >= 0.48) return QStringLiteral("GOOD LOCAL FIT");
    return QStringLiteral("POSSIBLE LOCAL FIT");  // NaN fails both comparisons
}

QStringList facetChips(const QStringList& facetLabels) { return facetLabels.mid(0, 3); }

QStringList reasonRows(const QStringList& localReasons) { return localReasons.mid(0, 4); }

QString sourceLine(const QStringList& sourceTitles) {
    if (sourceTitles.isEmpty()) return {};
    return linuxWording(QStringLiteral("Looked at transiently on this Mac: ")) +
           sourceTitles.mid(0, 5).join(QStringLiteral(", ")) + QLatin1Char('.');
}

QVariantMap offerContent(const QString& state, int catalogCount, int matchCount, const QString& failure) {
    if (state == QLatin1String("loading")) {
        return content(QStringLiteral("loading"), QStringLiteral("Gathering a generic catalog"),
                       QStringLiteral("Tolva sends no profile, trait, message, relationship, source, or wallet data "
                                      "with this request."));
    }
    if (state == QLatin1String("noLocalContext")) {
        return content(QStringLiteral("state"), QStringLiteral("Tolva needs a little local context first"),
                       QStringLiteral("Bring in a source under Data, then come back. Tolva did not contact Velmora Ads "
                                      "because there was nothing local to match."),
                       QStringLiteral("internaldrive"));
    }
    if (state == QLatin1String("failed")) {
        return content(QStringLiteral("state"), QStringLiteral("The catalog stayed closed"), failure,
                       QStringLiteral("exclamationmark.shield.fill"));
    }
    if (state == QLatin1String("ready")) {
        if (matchCount > 0) return content(QStringLiteral("matches"));
        if (catalogCount == 0) {
            return content(QStringLiteral("state"), QStringLiteral("No live-funded offers are waiting"),
                           QStringLiteral("Tolva keeps this space quiet instead of inventing a sponsor. Try again when "
                                          "Velmora Ads has a real funded offer."),
                           QStringLiteral("moon.zzz.fill"));
        }
        return content(QStringLiteral("state"), QStringLiteral("Nothing in this catalog fit cleanly"),
                       QStringLiteral("The catalog was checked here and discarded here. No match result or local "
                                      "signal was returned to Velmora Ads."),
                       QStringLiteral("moon.zzz.fill"));
    }
    return content(QStringLiteral("state"), QStringLiteral("Ready when you are"),
                   QStringLiteral("Choose Refresh offers to request the same generic catalog everyone receives, then "
                                  "match it locally."),
                   QStringLiteral("sparkles"));
}

QVariantMap offerSearchButton(bool offersEnabled, const QString& state) {
    QVariantMap button;
    if (!offersEnabled) {
        button = labelled(QStringLiteral("Find private offers"), QStringLiteral("wand.and.stars"));
    } else if (state == QLatin1String("loading")) {
        button = labelled(QStringLiteral("Looking locally"), QStringLiteral("hourglass"));
    } else {
        button = labelled(QStringLiteral("Refresh offers"), QStringLiteral("arrow.clockwise"));
    }
    button.insert(QStringLiteral("enabled"), !(offersEnabled && state == QLatin1String("loading")));
    return button;
}

QString matchedHereLine(int matchCount) { return QStringLiteral("%1 matched here").arg(matchCount); }

QString consideredLine(int documentsConsidered) {
    return QStringLiteral("%1 local records considered transiently").arg(documentsConsidered);
}

QString trimmedAddressInput(const QString& text) { return chat::unicode::trimmed(text); }

QVariantList safetyItems() {
    const auto item = [](const char* title, const QString& detail, const char* symbol) {
        return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("detail"), detail},
                           {QStringLiteral("symbol"), QString::fromUtf8(symbol)}};
    };
    return {item("Encrypted wallet view",
                 linuxWording(QStringLiteral("Names and public addresses are protected by this Mac and kept separate "
                                             "for each signed-in owner.")),
                 "internaldrive.fill"),
            item("On-demand public reads",
                 QStringLiteral("A refresh sends this public address to Hiro. Balances stay in memory and never sync to "
                                "Velmora."),
                 "arrow.down.circle.fill"),
            item("No spending power",
                 QStringLiteral("Tolva cannot sign, send, stake, or approve. Your wallet app remains entirely in "
                                "control."),
                 "hand.raised.fill"),
            item("Never Tolva memory",
                 QStringLiteral("Holdings never shape people context, social graphs, prompts, or matching signals."),
                 "heart.slash.fill")};
}

}  // namespace velmora::ui::wallet::rules
