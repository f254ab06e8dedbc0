#include <gtest/gtest.h>

#include <future>
#include <map>

#include "account/api_client_error.h"
#include "test_support/local_https_server.h"
#include "timed_out_read.h"
#include "wallet/local_wallet_balance_service.h"

namespace velmora::wallet {
namespace {

using velmora::test::LocalHTTPSServer;
using velmora::test::RecordedRequest;
using velmora::test::Reply;
using velmora::test::TestCertificate;
using Error = LocalWalletBalanceError;

const std::string kAddress = "SP2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7";
const std::string kTestnetAddress = "ST2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR";
const std::string kToken = "SP3K8BC0PPEVCV7NZ6QSRWPQ2JE9E5B6N3PA0KBR9.my-token::my-token";
const std::string kOther = "SP3K8BC0PPEVCV7NZ6QSRWPQ2JE9E5B6N3PA0KBR9.wrapped::Wrapped-Token";
const std::string kPepe(LocalWalletBalanceService::bitcoinPepeAssetIdentifier);

std::string principal(const std::string& address) { return "/extended/v3/principals/" + address; }
std::string holding(const std::string& id, const std::string& balance) {
    return R"({"asset_identifier":")" + id + R"(","balance":")" + balance + R"("})";
}

// Answers targets from a table (any other target: 404), the table changeable between reads.
struct ChainServer {
    std::mutex mutex;
    std::map<std::string, Reply> table;
    LocalHTTPSServer server{[this](const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const auto found = table.find(request.target);
        return found == table.end() ? Reply(404, "{}") : found->second;
    }};
    void set(const std::string& target, Reply reply) {
        std::lock_guard lock(mutex);
        table[target] = std::move(reply);
    }
};

struct BalanceFixture {
    ChainServer mainnet;
    ChainServer testnet;
    LocalWalletBalanceService service{{mainnet.server.baseURL(), testnet.server.baseURL()},
                                      TestCertificate::shared().certificateFile};

    BalanceFixture() {
        mainnet.set(principal(kAddress) + "/balances/stx", Reply(200, R"({"balance":"1000000","available":"900000"})"));
        mainnet.set(principal(kAddress) + "/balances/ft?limit=12",
                    Reply(200, R"({"results":[)" + holding(kToken, "0012345") + "," + holding(kOther, "7") + "]}"));
        mainnet.set(principal(kAddress) + "/balances/ft/" + kPepe, Reply(200, holding(kPepe, "5")));
        mainnet.set("/metadata/v1/ft/SP3K8BC0PPEVCV7NZ6QSRWPQ2JE9E5B6N3PA0KBR9.my-token",
                    Reply(200, R"({"name":"My\tToken ","symbol":"MYT","decimals":"8"})"));
        mainnet.set("/metadata/v1/ft/SP3K8BC0PPEVCV7NZ6QSRWPQ2JE9E5B6N3PA0KBR9.wrapped", Reply(500, "{}"));
    }

    static LocalWalletProfile profile(LocalWalletNetwork network = LocalWalletNetwork::mainnet) {
        return {"w1", "Main", network == LocalWalletNetwork::mainnet ? kAddress : kTestnetAddress, network, {}};
    }
};

TEST(LocalWalletBalanceService, ReadsNativeTokensAndFixedToken) {
    BalanceFixture f;
    const auto before = records::currentDate();
    const auto snapshot = f.service.snapshot(BalanceFixture::profile());
    EXPECT_EQ(snapshot.walletID, "w1");
    EXPECT_EQ(snapshot.address, kAddress);
    EXPECT_GE(snapshot.readAt, before);
    ASSERT_EQ(snapshot.assets.size(), 4u);
    EXPECT_EQ(snapshot.assets[0], LocalWalletBalanceService::nativeAsset("900000"));
    EXPECT_EQ(snapshot.assets[1], (LocalWalletAsset{LocalWalletAsset::Kind::fungible, "MyToken", "MYT", "12345", 8,
                                                    kToken, true}));
    // The failed metadata read leaves the token's fallbacks.
    EXPECT_EQ(snapshot.assets[2], (LocalWalletAsset{LocalWalletAsset::Kind::fungible, "WRAPPED", "WRAPPED", "7",
                                                    std::nullopt, kOther, false}));
    EXPECT_EQ(snapshot.assets[3], (LocalWalletAsset{LocalWalletAsset::Kind::fungible, "Bitcoin Pepe", "PEPE", "5", 3,
                                                    kPepe, true}));

    const auto requests = f.mainnet.server.requests();
    // Three first reads, then one metadata read per token (the fixed token's included).
    EXPECT_EQ(requests.size(), 6u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("accept"), "application/json");
        EXPECT_FALSE(request.has("cookie"));
        EXPECT_FALSE(request.has("user-agent"));
    }
    EXPECT_TRUE(f.testnet.server.requests().empty());
}

TEST(LocalWalletBalanceService, TestnetSendsTwoFirstReadsAndAsksTheTestnetAPI) {
    BalanceFixture f;
    f.testnet.set(principal(kTestnetAddress) + "/balances/stx", Reply(200, R"({"balance":"5"})"));
    f.testnet.set(principal(kTestnetAddress) + "/balances/ft?limit=12",
                  Reply(200, R"({"results":[)" + holding(kToken, "1") + "]}"));
    f.testnet.set("/metadata/v1/ft/SP3K8BC0PPEVCV7NZ6QSRWPQ2JE9E5B6N3PA0KBR9.my-token", Reply(200, "{}"));
    const auto snapshot = f.service.snapshot(BalanceFixture::profile(LocalWalletNetwork::testnet));
    ASSERT_EQ(snapshot.assets.size(), 2u);
    EXPECT_EQ(snapshot.assets[0].amountAtomic, "5");
    // An empty metadata object resolves the token with its fallback labels.
    EXPECT_EQ(snapshot.assets[1].symbol, "MY");
    EXPECT_EQ(snapshot.assets[1].name, "MY");
    EXPECT_TRUE(snapshot.assets[1].metadataResolved);
    EXPECT_EQ(f.testnet.server.requests().size(), 3u);
    EXPECT_TRUE(f.mainnet.server.requests().empty());
}

TEST(LocalWalletBalanceService, FailuresOfTheFirstReads) {
    const std::string stx = principal(kAddress) + "/balances/stx";
    const std::string ft = principal(kAddress) + "/balances/ft?limit=12";
    const std::string pepe = principal(kAddress) + "/balances/ft/" + kPepe;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Reply>> replies;
        Error expected;
    };
    Reply redirect(302, "", "https://elsewhere.invalid/balances");
    const Case cases[] = {
        {"busy native read is awaited first", {{stx, Reply(429, "{}")}, {ft, Reply(500, "{}")}}, Error::httpFailure(429)},
        {"server error", {{ft, Reply(503, "{}")}}, Error::httpFailure(503)},
        {"fixed token not found", {{pepe, Reply(404, "{}")}}, Error::httpFailure(404)},
        {"redirect is not followed", {{stx, redirect}}, Error::httpFailure(302)},
        {"oversized body", {{stx, Reply(200, R"({"balance":"1"})" + std::string(1'000'001 - 15, ' '))}},
         Error::responseTooLarge()},
        {"oversized chunked body", {{ft, [] { Reply r(200, std::string(2'000'000, ' ')); r.chunked = true; return r; }()}},
         Error::responseTooLarge()},
        {"malformed body", {{ft, Reply(200, R"({"results":[{"asset_identifier":"x"}]})")}}, Error::invalidResponse()},
        {"number where text belongs", {{stx, Reply(200, R"({"balance":5})")}}, Error::invalidResponse()},
        {"not JSON", {{pepe, Reply(200, "<html>")}}, Error::invalidResponse()},
        {"no native amount", {{stx, Reply(200, "{}")}}, Error::unreadableBalance()},
        {"native amount not digits", {{stx, Reply(200, R"({"available":"12a"})")}}, Error::unreadableBalance()},
        {"token without contract", {{ft, Reply(200, R"({"results":[)" + holding("SP1.x", "1") + "]}")}},
         Error::unreadableBalance()},
        {"fixed token balance not digits", {{pepe, Reply(200, holding(kPepe, "x"))}}, Error::unreadableBalance()},
    };
    for (const auto& c : cases) {
        BalanceFixture f;
        for (const auto& [target, reply] : c.replies) f.mainnet.set(target, reply);
        try {
            f.service.snapshot(BalanceFixture::profile());
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(e, c.expected) << c.name << ": " << e.what();
            EXPECT_STREQ(e.what(), c.expected.what()) << c.name;
        }
    }
}

TEST(LocalWalletBalanceService, BodyOfExactlyTheCapIsRead) {
    BalanceFixture f;
    const std::string body = R"({"balance":"1"})";
    f.mainnet.set(principal(kAddress) + "/balances/stx", Reply(200, body + std::string(1'000'000 - body.size(), ' ')));
    EXPECT_EQ(f.service.snapshot(BalanceFixture::profile()).assets[0].amountAtomic, "1");
}

// An answer whose bytes keep arriving, slower than any honest one, ends at the limit of the
// whole exchange with the time-out's sentence, long before it would have ended by itself.
TEST(LocalWalletBalanceService, ATrickledAnswerEndsAtTheWholeExchangeLimit) {
    BalanceFixture f;
    Reply trickle(200);
    trickle.stream = velmora::test::slowStream(R"({"balance":"1","available":"1"})" + std::string(4096, ' '), 32);
    f.mainnet.set(principal(kAddress) + "/balances/stx", trickle);
    const LocalWalletBalanceService limited({f.mainnet.server.baseURL(), f.testnet.server.baseURL()},
                                            TestCertificate::shared().certificateFile, std::chrono::milliseconds(500));
    auto read = std::async(std::launch::async, [&] { return limited.snapshot(BalanceFixture::profile()); });
    test::expectTimedOut(read);
}

TEST(LocalWalletBalanceService, RefusesAddressOfAnotherNetworkWithoutRequest) {
    BalanceFixture f;
    auto profile = BalanceFixture::profile();
    profile.network = LocalWalletNetwork::testnet;
    try {
        f.service.snapshot(profile);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "This public address does not match the selected Stacks network.");
    }
    EXPECT_TRUE(f.mainnet.server.requests().empty());
    EXPECT_TRUE(f.testnet.server.requests().empty());
}

TEST(LocalWalletBalanceService, SendsTheCheckedAddressAsOneSegment) {
    BalanceFixture f;
    auto profile = BalanceFixture::profile();
    profile.address = " " + std::string("sp2j6zy48gv1ez5v2v5rb9mp66sw86pykknrv9ej7") + "\n";
    EXPECT_NO_THROW(f.service.snapshot(profile));
    for (const auto& request : f.mainnet.server.requestsTo("/extended")) {
        EXPECT_TRUE(request.target.starts_with(principal(kAddress) + "/")) << request.target;
    }
}

TEST(LocalWalletBalanceService, ErrorTexts) {
    EXPECT_STREQ(Error::httpFailure(429).what(), "The public chain reader is busy. Wait a moment, then refresh again.");
    EXPECT_STREQ(Error::httpFailure(503).what(),
                 "Wallet balances are taking a moment (HTTP 503). Nothing changed\u2014try again shortly.");
    EXPECT_STREQ(Error::responseTooLarge().what(),
                 "The chain response was larger than Tolva Local will accept. Nothing was saved.");
    EXPECT_STREQ(Error::unreadableBalance().what(), Error::invalidResponse().what());
}

TEST(LocalWalletBalanceAssembly, TokenContract) {
    const std::string principal = "SP3K8BC0PPEVCV7NZ6QSRWPQ2JE9E5B6N3PA0KBR9";
    struct Case {
        std::string identifier;
        std::optional<std::string> contract;
    };
    const Case cases[] = {
        {principal + ".my-token::my-token", principal + ".my-token"},
        {kTestnetAddress + ".t_1::T", kTestnetAddress + ".t_1"},
        {principal + ".a::b::c", std::nullopt},
        {principal + ".a", std::nullopt},
        {principal + ".a::", std::nullopt},
        {principal + ".a.b::c", std::nullopt},
        {"XX3K8BC0PPEVCV7NZ6QSRWPQ2JE9E5B6N3PA0KBR9.a::b", std::nullopt},
        {principal + ".a::" + std::string(128, 't'), principal + ".a"},
        {principal + ".a::" + std::string(129, 't'), std::nullopt},
        {principal + ".a b::c", std::nullopt},
        {principal + ".a$::c", std::nullopt},
        {principal + ".::c", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalWalletBalanceService::tokenContract(c.identifier), c.contract) << c.identifier;
}

TEST(LocalWalletBalanceAssembly, LabelsAndSymbols) {
    EXPECT_EQ(LocalWalletBalanceService::cleanLabel("  My\tToken  ", "F", 48), "MyToken");
    EXPECT_EQ(LocalWalletBalanceService::cleanLabel(std::string(60, 'n'), "F", 48), std::string(48, 'n'));
    EXPECT_EQ(LocalWalletBalanceService::cleanLabel(" \t\u200B \n", "F b", 48), "F b");
    EXPECT_EQ(LocalWalletBalanceService::cleanLabel(std::nullopt, "F", 48), "F");
    EXPECT_EQ(LocalWalletBalanceService::fallbackSymbol("SP1.a::my-token"), "MY");
    EXPECT_EQ(LocalWalletBalanceService::fallbackSymbol("SP1.a::Wrapped-Token"), "WRAPPED");
    EXPECT_EQ(LocalWalletBalanceService::fallbackSymbol("SP1.a::-token"), "TOKEN");
    EXPECT_EQ(LocalWalletBalanceService::fallbackSymbol("SP1.a::averyveryverylongname"), "AVERYVERYVER");
}

TEST(LocalWalletBalanceAssembly, MetadataDecimalsAndAssets) {
    const auto metadata = [](const char* json) { return TokenMetadata::fromJSON(Json::parse(json)); };
    struct Case {
        const char* json;
        std::optional<int> decimals;
    };
    const Case cases[] = {
        {R"({"decimals":18})", 18}, {R"({"decimals":19})", std::nullopt}, {R"({"decimals":-1})", std::nullopt},
        {R"({"decimals":"8"})", 8}, {R"({"decimals":"+8"})", 8},          {R"({"decimals":"8.0"})", std::nullopt},
        {R"({"decimals":""})", std::nullopt}, {R"({"decimals":8.5})", std::nullopt},
        {R"({"decimals":null})", std::nullopt},
    };
    const FungibleItem item{kToken, "1"};
    for (const auto& c : cases) {
        const auto asset = LocalWalletBalanceService::asset(item, metadata(c.json), LocalWalletNetwork::mainnet);
        EXPECT_EQ(asset.decimals, c.decimals) << c.json;
        EXPECT_TRUE(asset.metadataResolved);
    }
    EXPECT_EQ(metadata(R"({"name":"N","decimals":8.5})").name, "N");
    EXPECT_THROW(metadata(R"({"name":7})"), records::DecodingError);

    const auto pepe = LocalWalletBalanceService::asset({kPepe, "5"}, metadata(R"({"name":"X","decimals":9})"),
                                                       LocalWalletNetwork::mainnet);
    EXPECT_EQ(pepe.name, "Bitcoin Pepe");
    EXPECT_EQ(pepe.decimals, 3);
    EXPECT_EQ(LocalWalletBalanceService::asset({kToken, "0"}, std::nullopt, LocalWalletNetwork::mainnet).amountAtomic,
              "0");
}

TEST(LocalWalletBalanceAssembly, TokenList) {
    std::vector<FungibleItem> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back({kToken, std::to_string(i)});
    EXPECT_EQ(LocalWalletBalanceService::tokenList(twenty, std::nullopt).size(), 12u);
    EXPECT_EQ(LocalWalletBalanceService::tokenList(twenty, FungibleItem{kPepe, "000"}).size(), 12u);
    const auto withPepe = LocalWalletBalanceService::tokenList(twenty, FungibleItem{kPepe, "5"});
    ASSERT_EQ(withPepe.size(), 13u);
    EXPECT_EQ(withPepe.back().assetIdentifier, kPepe);
    // Already among the first twelve: listed once, in its place.
    twenty[3] = {kPepe, "5"};
    const auto listed = LocalWalletBalanceService::tokenList(twenty, FungibleItem{kPepe, "5"});
    EXPECT_EQ(listed.size(), 12u);
    EXPECT_EQ(listed[3].assetIdentifier, kPepe);
    // Two holdings of one identifier both stay.
    EXPECT_EQ(LocalWalletBalanceService::tokenList({{kToken, "1"}, {kToken, "2"}}, std::nullopt).size(), 2u);
}

}  // namespace
}  // namespace velmora::wallet
