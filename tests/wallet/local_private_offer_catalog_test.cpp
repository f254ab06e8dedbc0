#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "account/api_client_error.h"
#include "catalog_fixtures.h"
#include "test_support/local_https_server.h"
#include "timed_out_read.h"
#include "wallet/local_private_offer_catalog_service.h"

namespace velmora::wallet {
namespace {

using namespace velmora::wallet::test;
using velmora::test::LocalHTTPSServer;
using velmora::test::RecordedRequest;
using velmora::test::Reply;
using velmora::test::TestCertificate;
using Error = LocalPrivateOfferCatalogError;

constexpr const char* kPath = "/api/partners/velmora-local/catalog";

LocalPrivateOfferCatalog decode(const Json& json) { return LocalPrivateOfferCatalog::fromJSON(json); }

TEST(LocalPrivateOfferCatalog, DecodesLenientlyWhereOptional) {
    auto json = catalogJSON(Json::array({offerJSON("a")}));
    json["extra"] = 1;
    json["offers"][0]["extra"] = "x";
    const auto catalog = decode(json);
    EXPECT_EQ(catalog.proof.protocolName, "none");
    ASSERT_EQ(catalog.offers.size(), 1u);
    EXPECT_EQ(catalog.offers[0].destinationSafety.label, "Checked");
    EXPECT_EQ(catalog.updatedAt, records::parseISO8601("2025-01-31T23:00:00Z"));

    const std::vector<std::function<void(Json&)>> accepted = {
        [](Json& j) { j.erase("updatedAt"); },
        [](Json& j) { j["updatedAt"] = nullptr; },
        [](Json& j) { j["proof"].erase("protocol"); },
        [](Json& j) { j["offers"][0]["destinationSafety"].erase("label"); },
        [](Json& j) { j["offers"][0]["policy"]["targetFacets"] = Json::array(); },
        [](Json& j) { j["offers"][0]["destinationUrl"] = "/relative/page"; },
    };
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        auto variant = json;
        accepted[i](variant);
        EXPECT_NO_THROW(decode(variant)) << i;
    }
}

TEST(LocalPrivateOfferCatalog, OneMalformedOfferRejectsTheDocument) {
    Json offers = Json::array();
    for (int i = 0; i < 50; ++i) offers.push_back(offerJSON("o" + std::to_string(i)));
    const auto json = catalogJSON(offers);
    EXPECT_EQ(decode(json).offers.size(), 50u);
    const std::vector<std::function<void(Json&)>> rejected = {
        [](Json& j) { j["proof"].erase("note"); },
        [](Json& j) { j["offers"][17].erase("cta"); },
        [](Json& j) { j["offers"][17]["preview"] = "false"; },
        [](Json& j) { j["offers"][17]["policy"]["minimumMatches"] = "1"; },
        [](Json& j) { j["offers"][17]["updatedAt"] = "yesterday"; },
        [](Json& j) { j["offers"][17]["updatedAt"] = "2025-01-01T00:00:00.5Z"; },
        [](Json& j) { j["offers"][17]["destinationUrl"] = "https://a b"; },
        [](Json& j) { j["updatedAt"] = 5; },
    };
    for (std::size_t i = 0; i < rejected.size(); ++i) {
        auto variant = json;
        rejected[i](variant);
        EXPECT_THROW(decode(variant), records::DecodingError) << i;
    }
}

TEST(LocalPrivateOfferCatalog, SafeOfferRule) {
    const auto safe = [](const std::function<void(Json&)>& change) {
        auto json = offerJSON("a");
        change(json);
        return LocalPrivateOfferCatalogService::isSafeOffer(LocalPrivateOffer::fromJSON(json, ""));
    };
    Json sixteen = Json::array(), seventeen;
    for (const char* facet :
         {"audience:builders", "audience:creators", "audience:developers", "audience:designers",
          "interest:developer_tools", "workflow:ai_agents", "interest:crypto_rails", "interest:design_teams",
          "interest:music_taste", "interest:video_media", "interest:gaming", "interest:travel", "interest:food",
          "interest:fitness", "interest:photography", "interest:education"}) {
        sixteen.push_back(facet);
    }
    seventeen = sixteen;
    seventeen.push_back("interest:outdoors");
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        bool safe;
    };
    const Case cases[] = {
        {"as given", [](Json&) {}, true},
        {"spaces count as a headline", [](Json& j) { j["headline"] = " "; }, true},
        {"empty body and cta", [](Json& j) { j["body"] = ""; j["cta"] = ""; }, true},
        {"empty brand", [](Json& j) { j["brandName"] = ""; }, false},
        {"empty id", [](Json& j) { j["id"] = ""; }, false},
        {"http destination", [](Json& j) { j["destinationUrl"] = "http://sponsor.example"; }, false},
        {"relative destination", [](Json& j) { j["destinationUrl"] = "/page"; }, false},
        {"blocked", [](Json& j) { j["destinationSafety"]["status"] = "blocked"; }, false},
        // Only the exact word blocks; the publisher's other spellings are other statuses.
        {"blocked in capitals", [](Json& j) { j["destinationSafety"]["status"] = "BLOCKED"; }, true},
        {"Blocked", [](Json& j) { j["destinationSafety"]["status"] = "Blocked"; }, true},
        {"restricted categories not excluded", [](Json& j) { j["policy"]["restrictedCategoriesExcluded"] = false; }, false},
        {"no facets", [](Json& j) { j["policy"]["targetFacets"] = Json::array(); }, false},
        {"16 facets", [&](Json& j) { j["policy"]["targetFacets"] = sixteen; }, true},
        {"17 facets", [&](Json& j) { j["policy"]["targetFacets"] = seventeen; }, false},
        {"repeated facet", [](Json& j) { j["policy"]["targetFacets"] = {"interest:travel", "interest:travel"}; }, false},
        {"unknown facet", [](Json& j) { j["policy"]["targetFacets"] = {"interest:yachts"}; }, false},
        {"minimum matches above facets", [](Json& j) { j["policy"]["minimumMatches"] = 3; }, false},
        {"minimum matches 0", [](Json& j) { j["policy"]["minimumMatches"] = 0; }, false},
        {"coverage 0", [](Json& j) { j["policy"]["minimumCoverageBps"] = 0; }, false},
        {"coverage 10000", [](Json& j) { j["policy"]["minimumCoverageBps"] = 10000; }, true},
        {"coverage 10001", [](Json& j) { j["policy"]["minimumCoverageBps"] = 10001; }, false},
        {"other proof mode", [](Json& j) { j["proof"]["mode"] = "zk"; }, false},
        {"verifier available", [](Json& j) { j["proof"]["cryptographicVerifierAvailable"] = true; }, false},
        {"disclosure", [](Json& j) { j["proof"]["disclosure"] = {"age"}; }, false},
    };
    for (const auto& c : cases) EXPECT_EQ(safe(c.change), c.safe) << c.name;
}

// One catalog server for the suite's fetches; each test sets the reply.
struct CatalogServer {
    std::mutex mutex;
    Reply reply{200, "{}"};
    LocalHTTPSServer server{[this](const RecordedRequest&) {
        std::lock_guard lock(mutex);
        return reply;
    }};
    LocalPrivateOfferCatalogService service{server.baseURL() + kPath, TestCertificate::shared().certificateFile};

    void answer(Reply r) {
        std::lock_guard lock(mutex);
        reply = std::move(r);
    }
    static CatalogServer& shared() {
        static CatalogServer instance;
        return instance;
    }
};

TEST(LocalPrivateOfferCatalogService, FetchesAndKeepsSafeOffers) {
    auto& s = CatalogServer::shared();
    auto blocked = offerJSON("blocked");
    blocked["destinationSafety"]["status"] = "blocked";
    s.answer(Reply(200, catalogJSON(Json::array({offerJSON("a"), blocked, offerJSON("b", {"interest:yachts"})})).dump()));
    const auto before = s.server.requests().size();
    const auto catalog = s.service.fetchCatalog();
    ASSERT_EQ(catalog.offers.size(), 1u);
    EXPECT_EQ(catalog.offers[0].id, "a");
    EXPECT_EQ(catalog.revision, "r7");
    EXPECT_TRUE(catalog.privacy.catalogRequestMayRevealNetworkMetadata);

    const auto requests = s.server.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto& request = requests.back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, kPath);
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_TRUE(request.body.empty());
    for (const char* header : {"cookie", "user-agent", "authorization", "content-type"}) {
        EXPECT_FALSE(request.has(header)) << header;
    }
}

TEST(LocalPrivateOfferCatalogService, TrustsTheCertificatesFileSslCertFileNames) {
    auto& s = CatalogServer::shared();
    s.answer(Reply(200, catalogJSON(Json::array({offerJSON("a")})).dump()));
    const velmora::test::ScopedEnvironment trusted("SSL_CERT_FILE", TestCertificate::shared().certificateFile.c_str());
    LocalPrivateOfferCatalogService deployed(s.server.baseURL() + kPath);  // no certificate of its own
    EXPECT_EQ(deployed.fetchCatalog().offers.size(), 1u);
}

TEST(LocalPrivateOfferCatalogService, Refusals) {
    auto& s = CatalogServer::shared();
    Json fiftyOne = Json::array();
    for (int i = 0; i < 51; ++i) fiftyOne.push_back(offerJSON("o" + std::to_string(i), {"interest:yachts"}));
    auto leaking = catalogJSON(fiftyOne);
    leaking["privacy"]["localDataUploaded"] = true;
    auto traits = catalogJSON(Json::array());
    traits["privacy"]["viewerTraitsRequested"] = true;
    auto version = catalogJSON(Json::array());
    version["version"] = "velmora-local-offer-catalog.v2";
    auto mode = catalogJSON(Json::array());
    mode["targetingMode"] = "server_side";
    auto badOffer = catalogJSON(Json::array({offerJSON("a"), offerJSON("b")}));
    badOffer["offers"][1].erase("cta");
    Reply chunked(200, std::string(600'000, ' '));
    chunked.chunked = true;
    Reply busyChunked(503, std::string(600'000, ' '));
    busyChunked.chunked = true;
    Reply endless(200);
    endless.stream = velmora::test::endlessStream("[{\"offers\":");
    struct Case {
        const char* name;
        Reply reply;
        Error expected;
    };
    const Case cases[] = {
        {"204", Reply(204, ""), Error::httpFailure(204)},
        {"500", Reply(500, "{}"), Error::httpFailure(500)},
        {"redirect to another host", Reply(302, "", "https://elsewhere.invalid/catalog"), Error::httpFailure(302)},
        // The status is read before the size: a busy server's long page is a busy server.
        {"503 with a body over the cap", Reply(503, std::string(600'000, ' ')), Error::httpFailure(503)},
        {"503 chunked over the cap", busyChunked, Error::httpFailure(503)},
        {"one byte over the cap", Reply(200, std::string(512'001, ' ')), Error::responseTooLarge()},
        {"chunked over the cap", chunked, Error::responseTooLarge()},
        {"an answer without end", endless, Error::responseTooLarge()},
        {"not JSON", Reply(200, "<html></html>"), Error::invalidResponse()},
        {"one bad offer", Reply(200, badOffer.dump()), Error::invalidResponse()},
        {"other version", Reply(200, version.dump()), Error::incompatibleCatalog()},
        {"other targeting", Reply(200, mode.dump()), Error::incompatibleCatalog()},
        {"51 offers counted first", Reply(200, leaking.dump()), Error::incompatibleCatalog()},
        {"traits requested", Reply(200, traits.dump()), Error::privacyBoundaryChanged()},
    };
    for (const auto& c : cases) {
        s.answer(c.reply);
        try {
            s.service.fetchCatalog();
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(e, c.expected) << c.name << ": " << e.what();
            EXPECT_STREQ(e.what(), c.expected.what());
        }
    }
}

TEST(LocalPrivateOfferCatalogService, AStopEndsATrickledCatalogAtOnce) {
    auto& s = CatalogServer::shared();
    Reply trickle(200);
    trickle.stream = velmora::test::slowStream(catalogJSON(Json::array({offerJSON("a")})).dump(), 32);
    s.answer(trickle);
    std::stop_source stop;
    const auto before = s.server.requests().size();
    auto fetch = std::async(std::launch::async, [&] { return s.service.fetchCatalog(stop.get_token()); });
    while (s.server.requests().size() == before) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
    ASSERT_EQ(fetch.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "the stop took effect within a second";
    EXPECT_THROW(fetch.get(), account::AccountTransportError);
}

// Bytes that keep arriving below the cap do not hold the read open past its limit.
TEST(LocalPrivateOfferCatalogService, ATrickledCatalogEndsAtTheWholeExchangeLimit) {
    auto& s = CatalogServer::shared();
    Reply trickle(200);
    trickle.stream = velmora::test::slowStream(catalogJSON(Json::array({offerJSON("a")})).dump(), 32);
    s.answer(trickle);
    const LocalPrivateOfferCatalogService limited(s.server.baseURL() + kPath, TestCertificate::shared().certificateFile,
                                                  std::chrono::milliseconds(500));
    auto fetch = std::async(std::launch::async, [&] { return limited.fetchCatalog(); });
    // The search then ends with the loading system's own time-out sentence.
    expectTimedOut(fetch);
}

TEST(LocalPrivateOfferCatalogService, BodyOfExactlyTheCapIsDecoded) {
    auto& s = CatalogServer::shared();
    std::string body = catalogJSON(Json::array({offerJSON("a")})).dump();
    body.append(512'000 - body.size(), ' ');
    s.answer(Reply(200, body));
    EXPECT_EQ(s.service.fetchCatalog().offers.size(), 1u);
}

TEST(LocalPrivateOfferCatalogService, RefusesURLsBeforeSending) {
    auto& s = CatalogServer::shared();
    const auto before = s.server.requests().size();
    for (const std::string& url : std::vector<std::string>{s.server.baseURL() + kPath + "?viewer=1", s.server.baseURL() + kPath + "?",
                                  "http://127.0.0.1/catalog", "HTTPS://127.0.0.1/catalog", "127.0.0.1/catalog"}) {
        const LocalPrivateOfferCatalogService service(url, TestCertificate::shared().certificateFile);
        EXPECT_THROW(service.fetchCatalog(), Error) << url;
    }
    EXPECT_EQ(s.server.requests().size(), before);
}

TEST(LocalPrivateOfferCatalogService, ErrorTexts) {
    EXPECT_STREQ(Error::httpFailure(500).what(),
                 "Private offers are taking a moment. No personal data was sent\u2014try again later.");
    EXPECT_STREQ(Error::invalidResponse().what(),
                 "Tolva could not safely read this private-offer catalog. Nothing was matched or shared.");
    EXPECT_STREQ(Error::incompatibleCatalog().what(), Error::invalidResponse().what());
    EXPECT_STREQ(Error::responseTooLarge().what(),
                 "The offer catalog was larger than Tolva Local accepts. Nothing was matched or shared.");
    EXPECT_STREQ(Error::privacyBoundaryChanged().what(),
                 "The offer catalog asked for more data than Tolva Local allows, so Tolva closed the door.");
}

}  // namespace
}  // namespace velmora::wallet
