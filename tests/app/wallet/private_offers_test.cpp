// The Wallet page's side of the facet: preferences, the on-device offer search over the
// vault and a catalog from a local HTTPS server, stale searches, and the links it opens.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>

#include "../../wallet/catalog_fixtures.h"
#include "../../wallet/matcher_fixtures.h"
#include "app/wallet/wallet_facet.h"
#include "app/workspace/workspace_facet.h"
#include "app_test_fixture.h"
#include "test_support/local_https_server.h"
#include "wallet/local_private_offer_catalog_service.h"

namespace velmora::app::test {
namespace {

using wallet::test::catalogJSON;
using wallet::test::offerJSON;

// A catalog host: serves the body the test sets, or holds the answer while asked to.
struct OfferHost {
    std::atomic<int> status{200};
    std::string body = catalogJSON(records::Json::array({offerJSON("music")})).dump();
    std::mutex mutex;
    std::atomic<bool> holding{false};
    velmora::test::LocalHTTPSServer server{[this](const velmora::test::RecordedRequest&) {
        while (holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(mutex);
        return velmora::test::Reply(status, body);
    }};
    std::string url() const { return server.baseURL() + "/api/partners/velmora-local/catalog"; }
};

struct OffersFixture {
    AppTestHome home;
    FakeAccountServer account;
    OfferHost host;
    std::vector<std::string> opened;
    std::unique_ptr<Workspace> workspace;

    OffersFixture() {
        home.storeTokens();
        auto d = home.dependencies(account.baseURL());
        d.offerCatalogFetcher = [url = host.url()](std::stop_token stop) {
            return wallet::LocalPrivateOfferCatalogService(url, velmora::test::TestCertificate::shared().certificateFile)
                .fetchCatalog(stop);
        };
        d.openWebPage = [this](const std::string& url) { opened.push_back(url); };
        workspace = std::make_unique<Workspace>(std::move(d), Workspace::Desktop{home.authenticator, {}});
        runTask(model().workspace()->bootstrapIfNeeded(true));
    }
    AppModel& model() { return workspace->appModel(); }
    WalletFacet& facet() { return *model().wallet(); }
    void giveVault(const std::string& body) {
        model().workspace()->publishVault(wallet::test::vaultOf(
            {wallet::test::document("d1", vault::LocalDataVaultSourceKind::mail, "Mail", body)}));
    }
    void search() { runTask(facet().searchPrivateOffers()); }
    bool waitForState(const QString& state) {
        return QTest::qWaitFor([&] { return facet().privateOfferState() == state; }, 10000);
    }
};

TEST(WalletPagePreferences, StartOffAndSurviveARestart) {
    OffersFixture f;
    EXPECT_FALSE(f.facet().hidesBalances());
    EXPECT_FALSE(f.facet().privateOffersEnabled());
    QSignalSpy hidden(&f.facet(), &WalletFacet::hidesBalancesChanged);
    f.facet().setHidesBalances(true);
    f.giveVault("nothing to match");
    f.facet().enablePrivateOffers();
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(f.home.defaults->boolean("app.velmora.wallet-hide-balances"), true);
    EXPECT_EQ(f.home.defaults->boolean("app.velmora.private-offers-enabled"), true);

    auto d = f.home.dependencies(f.account.baseURL());
    Workspace again(std::move(d), Workspace::Desktop{f.home.authenticator, {}});
    EXPECT_TRUE(again.appModel().wallet()->hidesBalances());
    EXPECT_TRUE(again.appModel().wallet()->privateOffersEnabled());
    // A search's outcome is not kept: the page opens with no search.
    EXPECT_EQ(again.appModel().wallet()->privateOfferState(), "idle");
}

TEST(PrivateOfferSearch, WithoutLocalDocumentsNothingIsRequested) {
    OffersFixture f;
    f.model().workspace()->publishVault(std::nullopt);
    f.search();
    EXPECT_EQ(f.facet().privateOfferState(), "noLocalContext");
    EXPECT_EQ(f.facet().privateOfferDocumentsConsidered(), 0);
    EXPECT_TRUE(f.host.server.requests().empty());
}

TEST(PrivateOfferSearch, MatchesTheDownloadedCatalogOnTheDevice) {
    OffersFixture f;
    f.giveVault("My spotify playlist for the weekend");
    f.host.body = catalogJSON(records::Json::array({offerJSON("music"), offerJSON("boats", {"interest:fitness"})})).dump();
    f.search();
    ASSERT_EQ(f.facet().privateOfferState(), "ready") << f.facet().privateOfferFailure().toStdString();
    EXPECT_EQ(f.facet().privateOfferCatalogCount(), 2);
    EXPECT_EQ(f.facet().privateOfferDocumentsConsidered(), 1);
    const QVariantList matches = f.facet().privateOfferMatches();
    ASSERT_EQ(matches.size(), 1);
    const QVariantMap match = matches.front().toMap();
    EXPECT_EQ(match["id"], "music");
    EXPECT_EQ(match["headline"], "Headline music");
    EXPECT_DOUBLE_EQ(match["coverage"].toDouble(), 0.5);
    EXPECT_FALSE(match["localReasons"].toStringList().isEmpty());
    // The request names nothing about the user.
    const auto requests = f.host.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/partners/velmora-local/catalog");
    EXPECT_FALSE(requests[0].has("cookie"));

    f.facet().openPrivateOffer("music");
    EXPECT_EQ(f.opened, std::vector<std::string>{"https://sponsor.example/music"});
    f.facet().openPrivateOffer("not-a-match");
    EXPECT_EQ(f.opened.size(), 1u);
}

TEST(PrivateOfferSearch, FailuresShowTheirSentenceAndAnEmptyCatalogIsNoFailure) {
    OffersFixture f;
    f.giveVault("My spotify playlist");
    f.host.status = 503;
    f.search();
    EXPECT_EQ(f.facet().privateOfferState(), "failed");
    EXPECT_EQ(f.facet().privateOfferFailure().toStdString(),
              std::string(wallet::LocalPrivateOfferCatalogError::httpFailure(503).what()));
    EXPECT_TRUE(f.facet().privateOfferMatches().isEmpty());

    f.host.status = 200;
    f.host.body = catalogJSON(records::Json::array()).dump();
    f.search();
    EXPECT_EQ(f.facet().privateOfferState(), "ready");
    EXPECT_EQ(f.facet().privateOfferCatalogCount(), 0);
}

TEST(PrivateOfferSearch, TurningOffOrANewerSearchDropsTheStaleOutcome) {
    OffersFixture f;
    f.giveVault("My spotify playlist");
    f.host.holding = true;
    f.facet().enablePrivateOffers();
    ASSERT_TRUE(f.waitForState("loading"));
    f.facet().turnOffPrivateOffers();
    EXPECT_FALSE(f.facet().privateOffersEnabled());
    EXPECT_EQ(f.facet().privateOfferState(), "idle");
    f.host.holding = false;
    // The held answer arrives after "Turn off" and is dropped.
    QTest::qWait(300);
    EXPECT_EQ(f.facet().privateOfferState(), "idle");
    EXPECT_TRUE(f.facet().privateOfferMatches().isEmpty());

    // Two searches overlap: only the newer one's outcome stands.
    f.host.holding = true;
    f.facet().enablePrivateOffers();
    ASSERT_TRUE(f.waitForState("loading"));
    f.host.body = catalogJSON(records::Json::array({offerJSON("music"), offerJSON("second")})).dump();
    f.facet().findPrivateOffers();
    f.host.holding = false;
    ASSERT_TRUE(f.waitForState("ready"));
    QTest::qWait(300);
    EXPECT_EQ(f.facet().privateOfferCatalogCount(), 2);
}

TEST(PrivateOfferSearch, ALockForgetsTheMatches) {
    OffersFixture f;
    f.giveVault("My spotify playlist");
    f.search();
    ASSERT_EQ(f.facet().privateOfferMatches().size(), 1);
    f.model().workspace()->lockPrivateWorkspace();
    EXPECT_EQ(f.facet().privateOfferState(), "idle");
    EXPECT_TRUE(f.facet().privateOfferMatches().isEmpty());
}

TEST(WalletPageLinks, OnlyHttpsPagesOpenAndAddressesAreCheckedAsTyped) {
    OffersFixture f;
    const QString id = f.facet()
                           .addLocalWallet("Main", "ST2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR", "testnet")
                           .toMap()
                           .value("id")
                           .toString();
    ASSERT_FALSE(id.isEmpty());
    f.facet().openLocalWalletExplorer(id);
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_TRUE(f.opened[0].starts_with("https://")) << f.opened[0];

    EXPECT_EQ(f.facet().addressProblem("", "mainnet"), "");
    EXPECT_EQ(f.facet().addressProblem(" \n", "mainnet"), "");
    EXPECT_EQ(f.facet().addressProblem("\n sp2j6zy48gv1ez5v2v5rb9mp66sw86pykknrv9ej7 \n", "mainnet"), "");
    EXPECT_EQ(f.facet().addressProblem("ST2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR", "mainnet").toStdString(),
              std::string(wallet::LocalWalletValidationError::invalidAddress(wallet::LocalWalletNetwork::mainnet).what()));

    QSignalSpy message(&f.facet(), &WalletFacet::localWalletMessageChanged);
    f.facet().dismissLocalWalletMessage();
    EXPECT_EQ(message.count(), 1);
    EXPECT_TRUE(f.facet().localWalletMessage().isNull());
}

}  // namespace
}  // namespace velmora::app::test
