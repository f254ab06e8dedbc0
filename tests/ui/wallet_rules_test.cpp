#include "ui/wallet/wallet_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "view_harness.h"

namespace velmora::ui::wallet::rules {
namespace {

const QDateTime kNow = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

QVariantMap walletOn(const QString& network) { return {{"id", network + "-id"}, {"network", network}}; }

QVariantMap snapshotWith(int assets, const QDateTime& readAt) {
    QVariantList list;
    for (int i = 0; i < assets; ++i) list << QVariantMap{{"symbol", "STX"}};
    return {{"assets", list}, {"readAt", readAt.toString(Qt::ISODate)}};
}

TEST(WalletPageRules, RelativeDateSaysJustNowWithinAMinuteEitherWay) {
    EXPECT_EQ(relativeDate(kNow.addSecs(-59), kNow), "just now");
    EXPECT_EQ(relativeDate(kNow.addSecs(59), kNow), "just now");
    EXPECT_EQ(relativeDate(kNow.addSecs(-60), kNow), "1 minute ago");
    EXPECT_EQ(relativeDate(kNow.addSecs(-300), kNow), "5 minutes ago");
    EXPECT_EQ(relativeDate(kNow.addSecs(7200), kNow), "in 2 hours");
}

TEST(WalletHeroRules, MetricsOverWalletsAndReads) {
    struct Case {
        const char* name;
        QVariantList wallets;
        QVariantMap snapshots;
        QString networks;
        int assets;
        QString latest;
    };
    const std::vector<Case> cases{
        {"nothing stored", {}, {}, "None", 0, "Not yet"},
        {"one testnet never read", {walletOn("testnet")}, {}, "Testnet", 0, "Not yet"},
        {"two mainnet", {walletOn("mainnet"), walletOn("mainnet")}, {}, "Mainnet", 0, "Not yet"},
        {"both networks, reads of 1 and 2 assets",
         {walletOn("mainnet"), walletOn("testnet")},
         {{"a", snapshotWith(1, kNow.addSecs(-300))}, {"b", snapshotWith(2, kNow.addSecs(-30))}},
         "Both",
         3,
         "just now"},
        {"only an older read", {walletOn("mainnet")}, {{"a", snapshotWith(1, kNow.addSecs(-300))}}, "Mainnet", 1,
         "5 minutes ago"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(networkSummary(c.wallets), c.networks) << c.name;
        EXPECT_EQ(visibleAssetCount(c.snapshots), c.assets) << c.name;
        EXPECT_EQ(latestReadLabel(c.snapshots, kNow), c.latest) << c.name;
    }
    EXPECT_EQ(walletCountLabel(0), "wallets here");
    EXPECT_EQ(walletCountLabel(1), "wallet here");
    EXPECT_EQ(assetCountLabel(1), "asset visible");
    EXPECT_EQ(assetCountLabel(3), "assets visible");
    EXPECT_EQ(balanceButton(false), (QVariantMap{{"text", "Hide balances"}, {"symbol", "eye.slash.fill"}}));
    EXPECT_EQ(balanceButton(true), (QVariantMap{{"text", "Show balances"}, {"symbol", "eye.fill"}}));
}

TEST(WalletShelfRules, CountLineAndAddToggle) {
    EXPECT_EQ(shelfCountLine(1), "1 encrypted entry · balances are read only when you ask");
    EXPECT_EQ(shelfCountLine(2), "2 encrypted entries · balances are read only when you ask");
    EXPECT_EQ(shelfCountLine(0), "0 encrypted entries · balances are read only when you ask");
    EXPECT_EQ(addToggle(false), (QVariantMap{{"text", "Add wallet"}, {"symbol", "plus"}}));
    EXPECT_EQ(addToggle(true), (QVariantMap{{"text", "Close"}, {"symbol", "xmark"}}));
}

TEST(WalletCardRules, TintsColoursAndBadges) {
    EXPECT_EQ(networkTint("mainnet"), QColor::fromRgbF(0.10f, 0.53f, 0.38f));
    EXPECT_EQ(networkTint("testnet"), QColor::fromRgbF(0.40f, 0.26f, 0.78f));
    const QColor accent("#e0457b"), violet = QColor::fromRgbF(0.34f, 0.22f, 0.80f),
                 orange = QColor::fromRgbF(0.95f, 0.47f, 0.10f), blue = QColor::fromRgbF(0.18f, 0.48f, 0.74f);
    struct Colour {
        QString symbol;
        QColor colour;
    };
    for (const auto& c : std::vector<Colour>{{"STX", violet}, {"stx", violet}, {"Stx", violet}, {"sBTC", orange},
                                             {"SBTC", orange}, {"PEPE", accent}, {" stx", blue}, {"USDA", blue}}) {
        EXPECT_EQ(assetColor(c.symbol, accent), c.colour) << c.symbol.toStdString();
    }
    struct Badge {
        QString symbol;
        QString text;
        int size;
    };
    for (const auto& c : std::vector<Badge>{{"st", "ST", 11}, {"stx", "STX", 11}, {"sbtc", "SBTC", 9},
                                            {"welshcorgi", "WELS", 9}, {"e\u0301e\u0301x", "E\u0301E\u0301X", 11}}) {
        EXPECT_EQ(badgeText(c.symbol), c.text) << c.symbol.toStdString();
        EXPECT_EQ(badgeFontSize(c.symbol), c.size) << c.symbol.toStdString();
    }
}

TEST(WalletCardRules, BalanceAreaSummaryAndAmounts) {
    EXPECT_EQ(balanceArea(false, false), "unread");
    EXPECT_EQ(balanceArea(false, true), "reading");
    EXPECT_EQ(balanceArea(true, true), "assets");
    EXPECT_EQ(balanceArea(false, false, true), "failed");
    EXPECT_EQ(balanceArea(false, true, true), "reading");
    EXPECT_EQ(balanceArea(true, false, true), "assets");
    EXPECT_EQ(readButtonTitle(true), "Reading");
    EXPECT_EQ(readButtonTitle(false), "Read balances");
    EXPECT_EQ(summaryLine(1, "testnet"), "1 visible on testnet");
    EXPECT_EQ(summaryLine(0, "mainnet"), "0 visible on mainnet");
    EXPECT_EQ(readTimeLabel(kNow.addSecs(-10).toString(Qt::ISODate), kNow), "Read just now");

    const QVariantMap native{{"kind", "native"}, {"symbol", "STX"}, {"displayAmount", "1.5"}};
    const QVariantMap token{{"kind", "fungible"}, {"symbol", "<b>PEPE</b>"}, {"displayAmount", "12,345 atomic"}};
    EXPECT_EQ(assetKindLine(native), "Native asset");
    EXPECT_EQ(assetKindLine(token), "<b>PEPE</b>");
    EXPECT_EQ(assetAmount(token, false), "12,345 atomic");
    EXPECT_EQ(assetAmount(token, true), "••••••");
    EXPECT_EQ(assetUnitLine(token, false), "<b>PEPE</b>");
    EXPECT_EQ(assetUnitLine(token, true), "Hidden");
}

TEST(PrivateOfferRules, FitLabelsAndTheFirstFewOfEachList) {
    EXPECT_EQ(fitLabel(0.74), "STRONG LOCAL FIT");
    EXPECT_EQ(fitLabel(0.48), "GOOD LOCAL FIT");
    EXPECT_EQ(fitLabel(0.4799), "POSSIBLE LOCAL FIT");
    EXPECT_EQ(fitLabel(std::numeric_limits<double>::quiet_NaN()), "POSSIBLE LOCAL FIT");
    EXPECT_EQ(facetChips({"a", "b", "c", "d", "e"}), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(facetChips({}), QStringList());
    EXPECT_EQ(reasonRows({"1", "2", "3", "4", "5", "6"}), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(sourceLine({}), "");
    EXPECT_EQ(sourceLine({"Mail", "Calendar"}), "Looked at transiently on this computer: Mail, Calendar.");
    EXPECT_EQ(sourceLine({"1", "2", "3", "4", "5", "6", "7"}), "Looked at transiently on this computer: 1, 2, 3, 4, 5.");
    EXPECT_EQ(matchedHereLine(1), "1 matched here");
    EXPECT_EQ(consideredLine(600), "600 local records considered transiently");
}

TEST(PrivateOfferRules, ContentFollowsTheSearchState) {
    struct Case {
        QString state;
        int catalog;
        int matches;
        QString kind;
        QString title;
        QString symbol;
    };
    const std::vector<Case> cases{
        {"idle", 0, 0, "state", "Ready when you are", "sparkles"},
        {"loading", 0, 3, "loading", "Gathering a generic catalog", ""},
        {"noLocalContext", 0, 0, "state", "Tolva needs a little local context first", "internaldrive"},
        {"failed", 0, 0, "state", "The catalog stayed closed", "exclamationmark.shield.fill"},
        {"ready", 4, 2, "matches", "", ""},
        {"ready", 0, 0, "state", "No live-funded offers are waiting", "moon.zzz.fill"},
        {"ready", 4, 0, "state", "Nothing in this catalog fit cleanly", "moon.zzz.fill"},
    };
    for (const auto& c : cases) {
        const QVariantMap shown = offerContent(c.state, c.catalog, c.matches, "The offer host answered 503.");
        EXPECT_EQ(shown["kind"], c.kind) << c.state.toStdString() << c.catalog;
        EXPECT_EQ(shown["title"], c.title) << c.state.toStdString() << c.catalog;
        EXPECT_EQ(shown["symbol"], c.symbol) << c.state.toStdString() << c.catalog;
    }
    EXPECT_EQ(offerContent("failed", 0, 0, "The offer host answered 503.")["detail"], "The offer host answered 503.");

    EXPECT_EQ(offerSearchButton(false, "loading")["text"], "Find private offers");
    EXPECT_EQ(offerSearchButton(false, "loading")["enabled"], true);
    EXPECT_EQ(offerSearchButton(true, "loading"),
              (QVariantMap{{"text", "Looking locally"}, {"symbol", "hourglass"}, {"enabled", false}}));
    EXPECT_EQ(offerSearchButton(true, "failed"),
              (QVariantMap{{"text", "Refresh offers"}, {"symbol", "arrow.clockwise"}, {"enabled", true}}));
}

TEST(WalletPageRules, PastedAddressesAndTheSafetyCard) {
    EXPECT_EQ(trimmedAddressInput(" \n SP2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7\r\n\t"),
              "SP2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7");
    EXPECT_EQ(trimmedAddressInput("\u00A0ST1\u2028"), "ST1");

    const QVariantList items = safetyItems();
    ASSERT_EQ(items.size(), 4);
    QStringList titles;
    for (const auto& item : items) titles << item.toMap()["title"].toString();
    EXPECT_EQ(titles, (QStringList{"Encrypted wallet view", "On-demand public reads", "No spending power",
                                   "Never Tolva memory"}));
    EXPECT_EQ(items[0].toMap()["detail"],
              "Names and public addresses are protected by this computer and kept separate for each signed-in owner.");
}

}  // namespace
}  // namespace velmora::ui::wallet::rules
