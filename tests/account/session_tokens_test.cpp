#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "account_test_support.h"

namespace velmora::account::test {
namespace {

using Kind = APIClientError::Kind;
using std::chrono::seconds;

double secondsBetween(records::Date from, records::Date to) {
    return std::chrono::duration<double>(to - from).count();
}

TEST(AccountSessionTokens, RefreshesOnlyInsideTheLastMinuteAndStoresTheLifetimeLessThirtySeconds) {
    struct Case {
        seconds storedExpiresIn;
        std::int64_t serverExpiresIn;
        bool refreshes;
        double storedLifetime;  // expiresAt minus receipt
    };
    const std::vector<Case> cases{
        {seconds(61), 900, false, 0}, {seconds(60), 900, true, 870}, {seconds(-5), 900, true, 870},
        {seconds(0), 20, true, 0},    {seconds(0), 0, true, 0},      {seconds(0), -40, true, 0},
    };
    for (const auto& c : cases) {
        LocalHTTPSServer server(routes({{"POST /user/refresh", tokenReply("new-access", "new-refresh", c.serverExpiresIn)}}));
        auto made = makeClient(server.baseURL());
        made.tokens->put("old-access", "old-refresh", c.storedExpiresIn);
        const auto before = records::currentDate();
        const auto pair = made.client->refreshIfNeeded();
        const auto after = records::currentDate();
        ASSERT_TRUE(pair);
        const auto refreshes = server.requestsTo("/user/refresh");
        EXPECT_EQ(refreshes.size(), c.refreshes ? 1u : 0u) << c.storedExpiresIn.count();
        if (!c.refreshes) {
            EXPECT_EQ(pair->accessToken, "old-access");
            continue;
        }
        EXPECT_FALSE(refreshes[0].has("authorization"));
        EXPECT_EQ(Json::parse(refreshes[0].body), Json({{"refreshToken", "old-refresh"}}));
        EXPECT_EQ(pair->accessToken, "new-access");
        EXPECT_EQ(pair->expiresIn, c.serverExpiresIn);
        EXPECT_EQ(made.tokens->stored()->refreshToken, "new-refresh");
        EXPECT_GE(secondsBetween(before, pair->expiresAt), c.storedLifetime - 0.01);
        EXPECT_LE(secondsBetween(after, pair->expiresAt), c.storedLifetime + 0.01);
    }
}

TEST(AccountSessionTokens, WithoutStoredTokensNothingIsSentAndAuthorisedCallsNeedSignIn) {
    LocalHTTPSServer server(routes({{"POST /user/signup", {200, "{}"}}}));
    auto made = makeClient(server.baseURL());
    EXPECT_FALSE(made.client->refreshIfNeeded());
    expectAPIError([&] { made.client->getMemories(3); }, Kind::authenticationRequired, "Authentication required.");
    EXPECT_TRUE(server.requests().empty());
    made.client->sendPhoneCode("+15551234567");  // needs no session
    EXPECT_EQ(server.requests().size(), 1u);

    made.tokens->failLoad = true;
    EXPECT_THROW(made.client->refreshIfNeeded(), std::runtime_error);
}

// The traits endpoint accepts only the token "fresh"; the refresh hands it out.
struct RejectingServer {
    std::atomic<int> traitsAnswers{0};
    Reply refreshReply = tokenReply("fresh", "refresh-2");
    bool acceptFresh = true;
    LocalHTTPSServer server{[this](const RecordedRequest& request) -> Reply {
        if (request.target == "/user/refresh") return refreshReply;
        if (request.target == "/user/traits") {
            ++traitsAnswers;
            if (acceptFresh && request.header("authorization") == "Bearer fresh") return ok(Json::array({traitJSON("a", 1)}));
            return {401, R"({"message":"Token expired."})"};
        }
        return {404, "{}"};
    }};
};

TEST(AccountSessionTokens, UnauthorisedAnswerRefreshesOnceAndRepeatsTheRequestOnce) {
    RejectingServer rejecting;
    auto made = makeClient(rejecting.server.baseURL());
    made.tokens->put("stale", "refresh-1", std::chrono::hours(1));
    EXPECT_EQ(made.client->getTraits(std::nullopt).size(), 1u);

    const auto requests = rejecting.server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("authorization"), "Bearer stale");
    EXPECT_EQ(requests[1].target, "/user/refresh");
    EXPECT_FALSE(requests[1].has("authorization"));
    EXPECT_EQ(Json::parse(requests[1].body), Json({{"refreshToken", "refresh-1"}}));
    EXPECT_EQ(requests[2].header("authorization"), "Bearer fresh");
    EXPECT_EQ(made.tokens->stored()->refreshToken, "refresh-2");
}

TEST(AccountSessionTokens, SecondUnauthorisedAnswerFailsWithoutAnotherRefresh) {
    RejectingServer rejecting;
    rejecting.acceptFresh = false;
    auto made = makeClient(rejecting.server.baseURL());
    made.tokens->put("stale", "refresh-1", std::chrono::hours(1));
    try {
        made.client->getTraits(std::nullopt);
        ADD_FAILURE();
    } catch (const APIClientError& error) {
        EXPECT_EQ(error.kind(), Kind::requestFailed);
        EXPECT_EQ(error.statusCode(), 401);
        EXPECT_EQ(std::string(error.what()), "Token expired.");
        EXPECT_TRUE(isAuthenticationRefusal(error));
    }
    EXPECT_EQ(rejecting.server.requestsTo("/user/refresh").size(), 1u);
    EXPECT_EQ(rejecting.traitsAnswers, 2);
    EXPECT_EQ(made.tokens->stored()->accessToken, "fresh");  // the refresh itself was kept
}

TEST(AccountSessionTokens, FailedRefreshEndsTheRequestAndKeepsTheStoredPair) {
    struct Case {
        Reply refresh;
        Kind kind;
        int status;
        bool refusal;
    };
    const std::vector<Case> cases{
        {{401, R"({"message":"Refresh token revoked."})"}, Kind::requestFailed, 401, true},
        {{503, "down"}, Kind::requestFailed, 503, false},
        {{200, R"({"success":true,"data":{"refreshToken":"only"}})"}, Kind::responseDecodingFailed, 0, false},
    };
    for (const auto& c : cases) {
        RejectingServer rejecting;
        rejecting.refreshReply = c.refresh;
        auto made = makeClient(rejecting.server.baseURL());
        made.tokens->put("stale", "refresh-1", std::chrono::hours(1));
        try {
            made.client->getTraits(std::nullopt);
            ADD_FAILURE() << c.refresh.body;
        } catch (const APIClientError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_EQ(error.statusCode(), c.status);
            EXPECT_EQ(error.isAuthenticationRefusal(), c.refusal) << error.what();
        }
        EXPECT_EQ(made.tokens->stored()->refreshToken, "refresh-1");
        EXPECT_EQ(made.tokens->saveCount(), 0);
        EXPECT_EQ(rejecting.traitsAnswers, 1);
    }
}

TEST(AccountSessionTokens, UnauthorisedWithoutStoredPairOrWithoutAuthFailsAtOnce) {
    RejectingServer rejecting;
    auto made = makeClient(rejecting.server.baseURL());
    made.tokens->put("stale", "refresh-1", std::chrono::hours(1));
    // The store is emptied (signed out elsewhere) while the request is under way.
    LocalHTTPSServer emptied([&](const RecordedRequest&) {
        made.tokens->clearTokens();
        return Reply{401, R"({"message":"Who are you?"})"};
    });
    auto other = makeClient(emptied.baseURL());
    other.tokens = made.tokens;
    other.client = std::make_unique<VelmoraAPIClient>(emptied.baseURL(), made.tokens,
                                                      std::make_shared<AccountHTTPSession>(trustingSettings()));
    expectAPIError([&] { other.client->getMemories(1); }, Kind::requestFailed, "Who are you?", 401);
    EXPECT_EQ(emptied.requests().size(), 1u);

    LocalHTTPSServer signup(routes({{"POST /user/signup", {401, "{}"}}}));
    auto anonymous = makeClient(signup.baseURL());
    anonymous.tokens->put("a", "r", std::chrono::hours(1));
    expectAPIError([&] { anonymous.client->sendPhoneCode("+15551234567"); }, Kind::requestFailed,
                   "Request failed with status 401.", 401);
    EXPECT_EQ(signup.requests().size(), 1u);
}

TEST(AccountSessionTokens, StoreFailuresReachTheCaller) {
    RejectingServer rejecting;
    auto made = makeClient(rejecting.server.baseURL());
    made.tokens->put("stale", "refresh-1", std::chrono::seconds(10));
    made.tokens->failSave = true;
    EXPECT_THROW(made.client->getTraits(std::nullopt), std::runtime_error);
    EXPECT_EQ(rejecting.traitsAnswers, 0);
    EXPECT_EQ(made.tokens->stored()->refreshToken, "refresh-1");
}

// Many requests at once with one refresh token: the server rotates it, so a second use fails.
struct RotatingServer {
    std::atomic<int> refreshes{0};
    LocalHTTPSServer server{[this](const RecordedRequest& request) -> Reply {
        if (request.target == "/user/refresh") {
            if (request.body != R"({"refreshToken":"refresh-1"})" || refreshes++ > 0) return {401, R"({"message":"Reused."})"};
            return tokenReply("fresh", "refresh-2");
        }
        if (request.header("authorization") != "Bearer fresh") return {401, "{}"};
        return ok(Json{{"memories", Json::array({memoryJSON("m")})}});
    }};
};

void runConcurrently(VelmoraAPIClient& client, int count) {
    std::vector<std::future<std::size_t>> calls;
    for (int i = 0; i < count; ++i) {
        calls.push_back(std::async(std::launch::async, [&] { return client.getMemories(5).size(); }));
    }
    for (auto& call : calls) EXPECT_EQ(call.get(), 1u);
}

TEST(AccountSessionTokens, ConcurrentRequestsShareOneRefresh) {
    for (const auto expiresIn : {seconds(-30), seconds(3600)}) {  // due here / refused by the server
        RotatingServer rotating;
        auto made = makeClient(rotating.server.baseURL());
        made.tokens->put("stale", "refresh-1", expiresIn);
        runConcurrently(*made.client, 16);
        EXPECT_EQ(rotating.refreshes, 1) << expiresIn.count();
        EXPECT_EQ(made.tokens->saveCount(), 1);
    }
}

}  // namespace
}  // namespace velmora::account::test
