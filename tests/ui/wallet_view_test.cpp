// The Wallet page over the real controller: wallets read from a local HTTPS chain server,
// offers from a local catalog host, pressed by object name; screenshots of its main states.
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>
#include <QCoroTask>
#include <atomic>
#include <gtest/gtest.h>
#include <set>

#include "../wallet/catalog_fixtures.h"
#include "../wallet/matcher_fixtures.h"
#include "app/app_model.h"
#include "app/wallet/wallet_facet.h"
#include "app/workspace/workspace_facet.h"
#include "test_support/local_https_server.h"
#include "view_harness.h"
#include "view_workspace.h"
#include "wallet/local_private_offer_catalog_service.h"
#include "wallet/local_wallet_balance_service.h"

namespace velmora::ui::test {
namespace {

using velmora::test::LocalHTTPSServer;
using velmora::test::RecordedRequest;
using velmora::test::Reply;

const QString kTestnet = QStringLiteral("ST2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR");
const QString kFailing = QStringLiteral("ST3J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR");
const QString kMainnet = QStringLiteral("SP2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7");
const std::string kToken = "SP3K8BC0PPEVCV7NZ6QSRWPQ2JE9E5B6N3PA0KBR9.welsh-token::welsh";

std::string walletEnvelope(const nlohmann::ordered_json& data) {
    return nlohmann::ordered_json{{"success", true}, {"data", data}}.dump();
}

// The public chain API for every address: STX and one token, except kFailing (503); reads
// wait while held.
struct ChainServer {
    std::atomic<bool> holding{false};
    LocalHTTPSServer server{[this](const RecordedRequest& request) {
        while (holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string& path = request.target;
        if (path.find(kFailing.toStdString()) != std::string::npos) return Reply(503, "{}");
        if (path.ends_with("/balances/stx")) return Reply(200, R"({"balance":"1234567","available":"1234567"})");
        if (path.find("/balances/ft?limit=12") != std::string::npos) {
            return Reply(200, R"({"results":[{"asset_identifier":")" + kToken + R"(","balance":"250000000"}]})");
        }
        if (path.starts_with("/metadata/v1/ft/")) return Reply(200, R"({"name":"Welsh Corgi","symbol":"WELSH","decimals":6})");
        return Reply(404, "{}");
    }};
};

// The account server: the signed-in user and empty answers for the rest.
struct AccountServer {
    LocalHTTPSServer server{[](const RecordedRequest& request) {
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (path == "/user/me") {
            return Reply(200, walletEnvelope({{"id", "user-1"}, {"phone", "+15551234567"}, {"createdAt", "2024-01-01T00:00:00Z"}}));
        }
        if (path == "/user/traits" || path == "/user/memories" || path == "/threads") {
            return Reply(200, walletEnvelope(nlohmann::ordered_json::array()));
        }
        return Reply(404, R"({"success":false,"message":"Not found."})");
    }};
};

struct OfferHost {
    std::atomic<bool> holding{false};
    std::mutex mutex;
    std::string body = wallet::test::catalogJSON(records::Json::array({wallet::test::offerJSON("music")})).dump();
    LocalHTTPSServer server{[this](const RecordedRequest&) {
        while (holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(mutex);
        return Reply(200, body);
    }};
    void setBody(std::string text) {
        std::lock_guard lock(mutex);
        body = std::move(text);
    }
};

class WalletPage : public ::testing::Test {
protected:
    void SetUp() override {
        harness.takeWarnings();
        // As the program does: the controller has no clipboard, copied addresses go to the desktop's.
        QObject::connect(home.model().wallet(), &app::WalletFacet::pasteboardTextRequested, home.model().wallet(),
                         [](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }

    void signIn() {
        home.storeAccountTokens();
        QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
        ASSERT_EQ(home.model().phase(), app::AppModel::Phase::signedIn);
    }
    app::WalletFacet& wallet() { return *home.model().wallet(); }

    QQuickItem* showPage(int width = 1180, int height = 780) {
        QQuickItem* page = harness.show(
            "Wallet/WalletView.qml",
            {{"appModel", QVariant::fromValue<QObject*>(&home.model())}, {"reducesMotion", true}}, width, height);
        EXPECT_NE(page, nullptr);
        return page;
    }
    QQuickItem* item(QObject* root, const char* name) {
        auto* found = qobject_cast<QQuickItem*>(findNamed(root, name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void clickOn(QQuickItem* page, const char* name) { clickOn(item(page, name)); }
    void clickOn(QObject* target) {
        click(qobject_cast<QQuickItem*>(target));
        harness.settle();
    }
    // Scrolls the page, as a user would, until the item is in view.
    void reveal(QObject* target) {
        scrollIntoView(qobject_cast<QQuickItem*>(target));
        harness.settle();
    }
    void type(QQuickItem* page, const char* field, const QString& text) {
        clickOn(page, field);
        QQuickItem* input = item(page, field);
        QMetaObject::invokeMethod(input, "selectAll");
        QTest::keyClick(input->window(), Qt::Key_Backspace);
        for (const QChar c : text) QTest::keyClick(input->window(), c.toLatin1());
        harness.settle();
    }
    void paste(QQuickItem* page, const char* field, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        clickOn(page, field);
        QQuickItem* input = item(page, field);
        QMetaObject::invokeMethod(input, "selectAll");
        QTest::keyClick(input->window(), Qt::Key_V, Qt::ControlModifier);
        harness.settle();
    }
    bool waitFor(const std::function<bool()>& condition) {
        const bool met = QTest::qWaitFor(condition, 15000);
        harness.settle();
        return met;
    }
    void giveVault(const std::string& body) {
        home.model().workspace()->publishVault(wallet::test::vaultOf(
            {wallet::test::document("d1", vault::LocalDataVaultSourceKind::mail, "Mail export", body)}));
    }
    // Texts of the page never carry markup that could render or fetch, nor name the Mac.
    void expectPlainTexts(QQuickItem* root) {
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* node) {
            if (node->inherits("QQuickText")) {
                const QString text = node->property("text").toString();
                if (node->property("textFormat").toInt() != 0) {
                    EXPECT_FALSE(text.contains('<')) << "markup may render: " << text.toStdString();
                }
                if (node->isVisible()) {
                    EXPECT_FALSE(text.contains(QRegularExpression("\\bMac\\b"))) << text.toStdString();
                }
            }
            for (QQuickItem* child : node->childItems()) walk(child);
        };
        walk(root);
    }

    ViewHarness& harness = ViewHarness::shared();
    std::atomic<bool> offline{false};
    ChainServer chain;
    AccountServer account;
    OfferHost offers;
    ViewWorkspace home{false, [this](app::AppServiceDependencies& d) {
        const std::string ca = velmora::test::TestCertificate::shared().certificateFile;
        account::AccountHTTPSettings settings;
        settings.certificateAuthorityFile = ca;
        d.apiSession = std::make_shared<account::AccountHTTPSession>(settings);
        d.accountBaseURL = account.server.baseURL();
        auto reader = std::make_shared<wallet::LocalWalletBalanceService>(
            wallet::LocalWalletAPIOrigins{chain.server.baseURL(), chain.server.baseURL()}, ca);
        d.walletBalanceReader = [this, reader](const wallet::LocalWalletProfile& p) {
            // Offline, the network library answers in its own words.
            if (offline) throw std::runtime_error("A server with the specified hostname could not be found.");
            return reader->snapshot(p);
        };
        d.offerCatalogFetcher = [url = offers.server.baseURL() + "/api/partners/velmora-local/catalog",
                                 ca](std::stop_token stop) {
            return wallet::LocalPrivateOfferCatalogService(url, ca).fetchCatalog(stop);
        };
    }};
};

TEST_F(WalletPage, WithoutWalletsShowsTheIntroductionAndTheFormAndReadsNothing) {
    signIn();
    for (const QSize size : {QSize(1180, 780), QSize(1600, 1000), QSize(900, 700)}) {
        QQuickItem* page = showPage(size.width(), size.height());
        ASSERT_NE(page, nullptr);
        for (const char* shown : {"walletHero", "walletEmptyState", "addWalletCard", "privateOffersSection",
                                  "privateOffersQuiet", "walletSafetyBoundary"}) {
            EXPECT_TRUE(isShown(page, shown)) << shown;
        }
        for (const char* hidden : {"walletNotice", "walletShelf", "privateOffersTurnOff"}) {
            EXPECT_FALSE(isShown(page, hidden)) << hidden;
        }
        EXPECT_EQ(textOf(page, "walletMetricWalletsValue"), "0");
        EXPECT_EQ(textOf(page, "walletMetricWalletsLabel"), "wallets here");
        EXPECT_EQ(textOf(page, "walletMetricNetworksValue"), "None");
        EXPECT_EQ(textOf(page, "walletMetricLatestReadValue"), "Not yet");
        EXPECT_EQ(textOf(page, "walletHeroHeadline"), "Your wallet,\nwithout giving Tolva the keys.");
        // The sections stand in the page's order, top to bottom.
        double last = -1;
        for (const char* section : {"walletHero", "walletEmptyState", "addWalletCard", "privateOffersSection",
                                    "walletSafetyBoundary"}) {
            const double y = item(page, section)->mapToScene({0, 0}).y();
            EXPECT_GT(y, last) << section;
            last = y;
        }
        // Wide enough, the hero's security card stands beside the introduction.
        const auto top = [&](const char* name) { return item(page, name)->mapToScene({0, 0}).y(); };
        EXPECT_LT(top("walletHeroSecurityCard"), top("walletHideBalances"));
        // Every size here has room for two columns of promises: the first two share a row.
        EXPECT_EQ(top("walletSafetyItem.0"), top("walletSafetyItem.1")) << size.width();
        EXPECT_LT(item(page, "walletSafetyItem.0")->mapToScene({0, 0}).x(),
                  item(page, "walletSafetyItem.1")->mapToScene({0, 0}).x());
        expectPlainTexts(page);
        harness.screenshot(page->window(), QStringLiteral("wallet-empty-%1").arg(size.width()));
        reveal(item(page, "walletSafetyBoundary"));
        harness.screenshot(page->window(), QStringLiteral("wallet-safety-%1").arg(size.width()));
        harness.closeAll();
    }
    EXPECT_TRUE(chain.server.requests().empty());
    EXPECT_TRUE(offers.server.requests().empty());
}

TEST_F(WalletPage, TheAddressFieldTrimsAPasteAndSaysAtOnceWhyAnAddressIsRefused) {
    signIn();
    QQuickItem* page = showPage();
    ASSERT_NE(page, nullptr);
    // Starts on testnet.
    EXPECT_TRUE(item(page, "walletNetwork.testnet")->property("checked").toBool());
    paste(page, "walletAddressField", "\n  " + kTestnet.toLower() + " \r\n");
    EXPECT_EQ(textOf(page, "walletAddressField"), kTestnet.toLower());
    EXPECT_FALSE(isShown(page, "walletAddressProblem"));

    clickOn(page, "walletNetwork.mainnet");
    ASSERT_TRUE(isShown(page, "walletAddressProblem"));
    const QString refusal = QString::fromUtf8(
        wallet::LocalWalletValidationError::invalidAddress(wallet::LocalWalletNetwork::mainnet).what());
    EXPECT_EQ(textOf(page, "walletAddressProblem"), refusal);

    clickOn(page, "walletAddSecurely");
    EXPECT_TRUE(wallet().localWallets().isEmpty());
    ASSERT_TRUE(isShown(page, "walletNotice"));
    EXPECT_EQ(textOf(page, "walletNoticeText"), refusal);
    // Nothing the user entered is lost.
    EXPECT_EQ(textOf(page, "walletAddressField"), kTestnet.toLower());
    EXPECT_EQ(textOf(page, "walletNameField"), "My watch-only wallet");
    EXPECT_TRUE(item(page, "walletNetwork.mainnet")->property("checked").toBool());
    harness.screenshot(page->window(), "wallet-add-refused");

    // Its close symbol is drawn as large as the other banners' (16 px), not at the label's size.
    QQuickItem* close = item(page, "walletNoticeClose");
    QQuickItem* closeSymbol = nullptr;
    std::function<void(QQuickItem*)> findSymbol = [&](QQuickItem* node) {
        if (node->property("name").toString() == "xmark" && node->property("size").isValid()) closeSymbol = node;
        for (QQuickItem* child : node->childItems()) findSymbol(child);
    };
    findSymbol(close);
    ASSERT_NE(closeSymbol, nullptr);
    EXPECT_EQ(closeSymbol->width(), 16);
    EXPECT_EQ(closeSymbol->height(), 16);
    clickOn(close);
    EXPECT_FALSE(isShown(page, "walletNotice"));
    EXPECT_TRUE(wallet().localWalletMessage().isNull());
}

TEST_F(WalletPage, AddReadHideRemoveAndFindTheListAsLeftAfterARestart) {
    signIn();
    QVariantMap properties = home.objects();
    properties.insert("accountServerHost", "api.velmora.app");
    QQuickItem* root = harness.show("Root/RootView.qml", properties, 1180, 780);
    ASSERT_NE(root, nullptr);
    clickOn(root, "local.navigation.wallet");
    auto* page = qobject_cast<QQuickItem*>(findNamed(root, "walletView"));
    ASSERT_NE(page, nullptr);
    page->setProperty("reducesMotion", true);

    type(page, "walletNameField", "Savings <b>vault</b>");
    paste(page, "walletAddressField", kTestnet + "\n");
    clickOn(page, "walletReadAfterAdding");
    EXPECT_TRUE(page->property("readsBalancesAfterAdding").toBool());
    clickOn(page, "walletAddSecurely");

    const QVariantList wallets = wallet().localWallets();
    ASSERT_EQ(wallets.size(), 1);
    const QString id = wallets.front().toMap()["id"].toString();
    EXPECT_FALSE(page->property("showsAddWallet").toBool());
    EXPECT_FALSE(isShown(page, "addWalletCard"));
    ASSERT_TRUE(waitFor([&] { return wallet().localWalletSnapshots().contains(id); }));
    EXPECT_FALSE(page->property("readsBalancesAfterAdding").toBool());
    EXPECT_EQ(chain.server.requestsTo("/extended/v3/principals/" + kTestnet.toStdString() + "/balances/stx").size(), 1u);

    // The shelf makes its cards afresh when the list changes: look them up each time.
    const auto cardOf = [&](const QString& walletID) { return findNamed(page, ("walletCard." + walletID).toUtf8().constData()); };
    QObject* card = cardOf(id);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(textOf(card, "walletCardName"), "Savings <b>vault</b>");
    EXPECT_EQ(textOf(card, "walletSummaryCount"), "2 visible on testnet");
    EXPECT_EQ(textOf(card, "walletReadTime"), "Read just now");
    EXPECT_EQ(textOf(page, "walletMetricAssetsValue"), "2");
    EXPECT_EQ(textOf(page, "walletShelfCount"), "1 encrypted entry · balances are read only when you ask");
    QObject* stx = findNamed(card, "assetTile.native:STX");
    ASSERT_NE(stx, nullptr);
    EXPECT_EQ(textOf(stx, "assetAmount"), "1.234567");
    expectPlainTexts(page);
    reveal(card);
    harness.screenshot(page->window(), "wallet-balances");

    clickOn(page, "walletHideBalances");
    EXPECT_TRUE(wallet().hidesBalances());
    EXPECT_EQ(textOf(stx, "assetAmount"), "••••••");
    EXPECT_EQ(textOf(stx, "assetUnit"), "Hidden");
    EXPECT_EQ(textOf(page, "walletMetricAssetsValue"), "2");
    reveal(card);
    harness.screenshot(page->window(), "wallet-balances-hidden");

    // A second wallet whose read fails: the message says why, no snapshot appears.
    clickOn(page, "walletAddToggle");
    ASSERT_TRUE(isShown(page, "addWalletCard"));
    // The add emptied the address (even after a trimmed paste) and kept the name for the next wallet.
    EXPECT_EQ(textOf(page, "walletAddressField"), "");
    EXPECT_EQ(textOf(page, "walletNameField"), "Savings <b>vault</b>");
    type(page, "walletNameField", "Cold storage");
    paste(page, "walletAddressField", kFailing);
    clickOn(page, "walletAddSecurely");
    ASSERT_EQ(wallet().localWallets().size(), 2);
    // The page stays where the user was, not back at its top.
    QQuickItem* scroll = item(page, "walletScroll");
    EXPECT_GT(scroll->property("contentY").toDouble(), scroll->property("originY").toDouble() + 100);
    const QString failingID = wallet().localWallets().front().toMap()["id"].toString();
    QObject* failingCard = cardOf(failingID);
    ASSERT_NE(failingCard, nullptr);
    EXPECT_TRUE(isShown(failingCard, "walletUnreadState"));
    clickOn(findNamed(failingCard, "walletRead"));
    ASSERT_TRUE(waitFor([&] { return wallet().refreshingLocalWalletIDs().isEmpty(); }));
    EXPECT_FALSE(isShown(failingCard, "walletUnreadState"));
    EXPECT_TRUE(isShown(failingCard, "walletReadFailedState"));
    EXPECT_EQ(accessibleName(failingCard, "walletReadFailedState").toStdString(),
              std::string("Balances could not be read. ") + wallet::LocalWalletBalanceError::httpFailure(503).what());
    EXPECT_EQ(textOf(page, "walletNoticeTitle"), "Tolva could not read the balances of Cold storage.");
    EXPECT_EQ(textOf(page, "walletNoticeText").toStdString(),
              std::string(wallet::LocalWalletBalanceError::httpFailure(503).what()));
    EXPECT_TRUE(isShown(page, "walletNoticeRetry"));
    EXPECT_EQ(textOf(page, "walletShelfCount"), "2 encrypted entries · balances are read only when you ask");
    harness.screenshot(page->window(), "wallet-read-failed");

    // Remove the first wallet through its menu and the confirmation.
    card = cardOf(id);
    ASSERT_NE(card, nullptr);
    clickOn(findNamed(card, "walletMenuButton"));
    ASSERT_TRUE(isShown(card, "walletMenuRemove"));
    click(item(card, "walletMenuRemove"));
    harness.settle();
    ASSERT_TRUE(isShown(page, "walletRemoveConfirm"));
    EXPECT_EQ(textOf(page, "walletRemoveConfirm"), "Remove Savings <b>vault</b>");
    harness.screenshot(page->window(), "wallet-remove-confirm");
    click(qobject_cast<QQuickItem*>(findNamed(page, "walletRemoveConfirm")));
    harness.settle();
    ASSERT_EQ(wallet().localWallets().size(), 1);
    EXPECT_EQ(wallet().localWallets().front().toMap()["name"], "Cold storage");
    EXPECT_TRUE(page->property("pendingRemoval").isNull() || !page->property("pendingRemoval").isValid());

    harness.closeAll();
    home.restart();
    signIn();
    QQuickItem* again = showPage();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(wallet().localWallets().size(), 1);
    EXPECT_EQ(wallet().localWallets().front().toMap()["name"], "Cold storage");
    EXPECT_TRUE(wallet().localWalletSnapshots().isEmpty());
    EXPECT_TRUE(wallet().hidesBalances());
    EXPECT_TRUE(isShown(again, "walletUnreadState"));
    EXPECT_EQ(textOf(again, "walletHideBalances"), "Show balances");
}

TEST_F(WalletPage, AFailedReadSaysSoWithTryAgainAndTheCardsControlsAct) {
    signIn();
    offline = true;
    QQuickItem* page = showPage();
    ASSERT_NE(page, nullptr);
    type(page, "walletNameField", "Main");
    paste(page, "walletAddressField", kTestnet);
    clickOn(page, "walletReadAfterAdding");
    clickOn(page, "walletAddSecurely");
    ASSERT_EQ(wallet().localWallets().size(), 1);
    const QString id = wallet().localWallets().front().toMap()["id"].toString();
    ASSERT_TRUE(waitFor([&] { return wallet().refreshingLocalWalletIDs().isEmpty() && wallet().canRetryBalanceReads(); }));
    // The banner says which read failed, then why, with the way to read again.
    EXPECT_TRUE(isShown(page, "walletNoticeTitle"));
    EXPECT_EQ(textOf(page, "walletNoticeTitle"), "Tolva could not read the balances of Main.");
    EXPECT_EQ(textOf(page, "walletNoticeText"), "A server with the specified hostname could not be found.");
    EXPECT_TRUE(isShown(page, "walletNoticeRetry"));
    // So does the card, where the balances would be, not that they were never read.
    EXPECT_FALSE(isShown(page, "walletUnreadState"));
    EXPECT_FALSE(visibleTexts(page).contains("Balances have not been read"));
    ASSERT_TRUE(isShown(page, "walletReadFailedState"));
    EXPECT_EQ(accessibleName(page, "walletReadFailedState"),
              "Balances could not be read. A server with the specified hostname could not be found.");
    EXPECT_TRUE(isShown(page, "walletCardRetry"));
    harness.screenshot(page->window(), "wallet-offline-read-failed");
    harness.closeAll();
    page = showPage(1600, 1000);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(isShown(page, "walletReadFailedState"));
    harness.screenshot(page->window(), "wallet-offline-read-failed-wide");
    harness.closeAll();
    page = showPage();
    ASSERT_NE(page, nullptr);

    // Still offline, the banner's Try again reads again and fails again: both still say so.
    clickOn(page, "walletNoticeRetry");
    ASSERT_TRUE(waitFor([&] { return wallet().refreshingLocalWalletIDs().isEmpty() && wallet().canRetryBalanceReads(); }));
    EXPECT_TRUE(isShown(page, "walletReadFailedState"));
    EXPECT_TRUE(isShown(page, "walletNoticeRetry"));

    // Back online, the card's Try again reads it.
    offline = false;
    clickOn(page, "walletCardRetry");
    ASSERT_TRUE(waitFor([&] { return wallet().localWalletSnapshots().contains(id); }));
    EXPECT_FALSE(isShown(page, "walletNoticeRetry"));
    EXPECT_FALSE(isShown(page, "walletNoticeTitle"));
    EXPECT_FALSE(isShown(page, "walletUnreadState"));
    EXPECT_FALSE(isShown(page, "walletReadFailedState"));
    EXPECT_TRUE(isShown(page, "walletAssets"));

    // A screen reader hears each figure's caption before its value.
    EXPECT_EQ(accessibleName(page, "walletMetricNetworksValue"), "public networks: " + textOf(page, "walletMetricNetworksValue"));
    EXPECT_EQ(accessibleName(page, "walletMetricWalletsValue"),
              textOf(page, "walletMetricWalletsLabel") + ": " + textOf(page, "walletMetricWalletsValue"));

    // Receive and the menu's copy put the address on the clipboard and say so.
    QGuiApplication::clipboard()->setText("something else");
    clickOn(page, "walletReceive");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kTestnet);
    EXPECT_EQ(textOf(page, "walletNoticeText"), "Copied Main's public address.");
    QGuiApplication::clipboard()->setText("something else");
    clickOn(page, "walletMenuButton");
    QQuickItem* copy = item(page, "walletMenuCopy");
    ASSERT_NE(copy, nullptr);
    click(copy);
    harness.settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kTestnet);
    // So does the short address under the name.
    QGuiApplication::clipboard()->setText("something else");
    clickOn(page, "walletCopyAddress");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kTestnet);

    // Explorer, on the card and in the menu, opens the address's page on the chain explorer.
    clickOn(page, "walletExplorer");
    ASSERT_EQ(home.openedUrls.size(), 1u);
    EXPECT_TRUE(home.openedUrls[0].starts_with("https://")) << home.openedUrls[0];
    EXPECT_NE(home.openedUrls[0].find("/address/" + kTestnet.toStdString()), std::string::npos) << home.openedUrls[0];
    EXPECT_NE(home.openedUrls[0].find("chain=testnet"), std::string::npos) << home.openedUrls[0];
    clickOn(page, "walletMenuButton");
    QQuickItem* explorer = item(page, "walletMenuExplorer");
    ASSERT_NE(explorer, nullptr);
    click(explorer);
    harness.settle();
    ASSERT_EQ(home.openedUrls.size(), 2u);
    EXPECT_EQ(home.openedUrls[1], home.openedUrls[0]);

    // The menu's removal asks first; Cancel keeps the wallet.
    clickOn(page, "walletMenuButton");
    QQuickItem* remove = item(page, "walletMenuRemove");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->property("textColor").value<QColor>(), QColor::fromRgbF(0.76f, 0.16f, 0.30f));
    harness.screenshot(page->window(), "wallet-menu");
    click(remove);
    harness.settle();
    ASSERT_TRUE(isShown(page, "walletRemoveCancel"));
    click(item(page, "walletRemoveCancel"));
    harness.settle();
    EXPECT_EQ(wallet().localWallets().size(), 1);
    EXPECT_FALSE(findNamed(page, "walletRemovalDialog")->property("visible").toBool());
}

// Whether the item lies wholly inside the page's visible area.
bool inPageView(QQuickItem* item, QQuickItem* scroll) {
    const QRectF area = item->mapRectToItem(scroll, QRectF(0, 0, item->width(), item->height()));
    return area.top() >= -0.5 && area.bottom() <= scroll->height() + 0.5;
}

TEST_F(WalletPage, AddPublicWalletBringsTheFormAndReadAllReadsEveryWallet) {
    signIn();
    QQuickItem* page = showPage();
    ASSERT_NE(page, nullptr);
    // Below the introduction at this size: "Add public wallet" brings the form into view, ready to type in.
    QQuickItem* scroll = item(page, "walletScroll");
    ASSERT_FALSE(inPageView(item(page, "addWalletCard"), scroll));
    clickOn(page, "walletEmptyAdd");
    EXPECT_TRUE(page->property("showsAddWallet").toBool());
    EXPECT_TRUE(inPageView(item(page, "addWalletCard"), scroll));
    EXPECT_TRUE(item(page, "walletNameField")->hasActiveFocus());
    harness.screenshot(page->window(), "wallet-add-public-wallet");
    type(page, "walletNameField", "Main");
    paste(page, "walletAddressField", kTestnet);
    clickOn(page, "walletAddSecurely");
    ASSERT_EQ(wallet().localWallets().size(), 1);

    // From the shelf, "Add wallet" does the same for the next one.
    scroll->setProperty("contentY", scroll->property("originY"));
    harness.settle();
    clickOn(page, "walletAddToggle");
    ASSERT_TRUE(isShown(page, "addWalletCard"));
    EXPECT_TRUE(inPageView(item(page, "addWalletCard"), scroll));
    EXPECT_TRUE(item(page, "walletNameField")->hasActiveFocus());
    type(page, "walletNameField", "Cold storage");
    paste(page, "walletAddressField", kFailing);
    clickOn(page, "walletAddSecurely");
    ASSERT_EQ(wallet().localWallets().size(), 2);
    EXPECT_TRUE(chain.server.requests().empty());

    // "Read all balances" reads both, one request each: the first is read, the second's server
    // refuses and the banner says so.
    reveal(item(page, "walletReadAll"));
    clickOn(page, "walletReadAll");
    ASSERT_TRUE(waitFor([&] { return !wallet().localWalletSnapshots().isEmpty() && wallet().refreshingLocalWalletIDs().isEmpty(); }));
    EXPECT_EQ(chain.server.requestsTo("/extended/v3/principals/" + kTestnet.toStdString() + "/balances/stx").size(), 1u);
    EXPECT_EQ(chain.server.requestsTo("/extended/v3/principals/" + kFailing.toStdString() + "/balances/stx").size(), 1u);
    EXPECT_EQ(wallet().localWalletSnapshots().size(), 1);
    EXPECT_EQ(textOf(page, "walletNoticeTitle"), "Tolva could not read the balances of Cold storage.");
}

TEST_F(WalletPage, TheOfferReviewClosesWithKeepItHereOrItsCloseButtonAndOpensNothing) {
    signIn();
    giveVault("My spotify playlist for the long drive");
    QQuickItem* page = showPage();
    ASSERT_NE(page, nullptr);
    clickOn(page, "privateOffersSearch");
    ASSERT_TRUE(waitFor([&] { return wallet().privateOfferState() == "ready"; }));
    ASSERT_TRUE(isShown(page, "privateOffersMatches"));
    for (const char* closer : {"reviewKeep", "reviewClose"}) {
        SCOPED_TRACE(closer);
        clickOn(page, "offerReview");
        ASSERT_TRUE(isShown(page, "privateOfferReview"));
        EXPECT_FALSE(page->property("selectedPrivateOffer").isNull());
        EXPECT_EQ(accessibleName(page, "reviewClose"), "Close");
        click(item(page, closer));
        harness.settle();
        EXPECT_FALSE(isShown(page, "privateOfferReview"));
        EXPECT_TRUE(page->property("selectedPrivateOffer").isNull());
        EXPECT_FALSE(findNamed(page, "privateOfferReviewSheet")->property("visible").toBool());
    }
    EXPECT_TRUE(home.openedUrls.empty());
    // The offers stay as they were.
    EXPECT_TRUE(isShown(page, "privateOffersMatches"));
}

TEST_F(WalletPage, WhileAReadRunsTheCardSaysSoAndReadAllWaits) {
    signIn();
    const QString id = wallet().addLocalWallet("Main", kTestnet, "testnet").toMap()["id"].toString();
    QQuickItem* page = showPage();
    ASSERT_NE(page, nullptr);
    chain.holding = true;
    clickOn(page, "walletRead");
    ASSERT_TRUE(waitFor([&] { return !wallet().refreshingLocalWalletIDs().isEmpty(); }));
    EXPECT_TRUE(isShown(page, "walletReadingState"));
    EXPECT_EQ(textOf(page, "walletRead"), "Reading");
    EXPECT_FALSE(item(page, "walletRead")->isEnabled());
    EXPECT_FALSE(item(page, "walletReadAll")->isEnabled());
    harness.screenshot(page->window(), "wallet-reading");
    chain.holding = false;
    ASSERT_TRUE(waitFor([&] { return wallet().refreshingLocalWalletIDs().isEmpty(); }));
    EXPECT_TRUE(item(page, "walletReadAll")->isEnabled());
    EXPECT_TRUE(wallet().localWalletSnapshots().contains(id));
}

TEST_F(WalletPage, PrivateOffersOffLoadingMatchedReviewedAndNone) {
    signIn();
    QQuickItem* page = showPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(textOf(page, "privateOffersSearch"), "Find private offers");
    EXPECT_TRUE(isShown(page, "privateOffersQuiet"));

    // No local document: nothing is requested.
    clickOn(page, "privateOffersSearch");
    ASSERT_TRUE(waitFor([&] { return wallet().privateOfferState() == "noLocalContext"; }));
    EXPECT_EQ(textOf(page, "offerStateTitle"), "Tolva needs a little local context first");
    EXPECT_TRUE(offers.server.requests().empty());
    EXPECT_TRUE(isShown(page, "privateOffersTurnOff"));

    giveVault("My spotify playlist for the long drive");
    offers.setBody(wallet::test::catalogJSON(
                       records::Json::array({[] {
                           auto offer = wallet::test::offerJSON("music");
                           offer["headline"] = "<img src=\"https://tracker.example/pixel\">Concert tickets";
                           offer["body"] = "Two seats, <a href=\"https://tracker.example\">front row</a>.";
                           return offer;
                       }()}))
                       .dump());
    offers.holding = true;
    clickOn(page, "privateOffersSearch");
    ASSERT_TRUE(waitFor([&] { return wallet().privateOfferState() == "loading"; }));
    EXPECT_TRUE(isShown(page, "privateOffersLoading"));
    EXPECT_EQ(textOf(page, "privateOffersSearch"), "Looking locally");
    EXPECT_FALSE(item(page, "privateOffersSearch")->isEnabled());
    harness.screenshot(page->window(), "wallet-offers-loading");
    offers.holding = false;
    ASSERT_TRUE(waitFor([&] { return wallet().privateOfferState() == "ready"; }));
    ASSERT_TRUE(isShown(page, "privateOffersMatches"));
    EXPECT_EQ(textOf(page, "privateOffersMatchedHere"), "1 matched here");
    EXPECT_EQ(textOf(page, "offerHeadline"), "<img src=\"https://tracker.example/pixel\">Concert tickets");
    EXPECT_EQ(textOf(page, "offerFitLabel"), "GOOD LOCAL FIT");
    expectPlainTexts(page);
    harness.screenshot(page->window(), "wallet-offers-matched");

    clickOn(page, "offerReview");
    ASSERT_TRUE(isShown(page, "privateOfferReview"));
    EXPECT_EQ(textOf(page, "reviewSources"), "Looked at transiently on this computer: Mail export.");
    expectPlainTexts(qobject_cast<QQuickItem*>(findNamed(page, "privateOfferReview")));
    harness.screenshot(page->window(), "wallet-offer-review");
    click(item(page, "reviewOpen"));
    harness.settle();
    EXPECT_FALSE(isShown(page, "privateOfferReview"));
    EXPECT_EQ(home.openedUrls, std::vector<std::string>{"https://sponsor.example/music"});
    // Nothing of the markup was ever fetched.
    EXPECT_TRUE(offers.server.requestsTo("/pixel").empty());

    // A catalog with nothing that fits.
    offers.setBody(wallet::test::catalogJSON(
                       records::Json::array({wallet::test::offerJSON("boats", {"interest:fitness"})}))
                       .dump());
    clickOn(page, "privateOffersSearch");
    ASSERT_TRUE(waitFor([&] { return wallet().privateOfferState() == "ready" && !isShown(page, "privateOffersMatches"); }));
    EXPECT_EQ(textOf(page, "offerStateTitle"), "Nothing in this catalog fit cleanly");
    harness.screenshot(page->window(), "wallet-offers-none");

    clickOn(page, "privateOffersTurnOff");
    EXPECT_FALSE(wallet().privateOffersEnabled());
    EXPECT_TRUE(isShown(page, "privateOffersQuiet"));
}

}  // namespace
}  // namespace velmora::ui::test
