#include <thread>

#include <gtest/gtest.h>

#include "account_test_support.h"

namespace velmora::account::test {
namespace {

using Kind = APIClientError::Kind;

// A complete account; tests override single answers.
std::map<std::string, Reply> accountRoutes() {
    return {
        {"GET /user/me", ok(userJSON("user-1"))},
        {"GET /user/traits", ok(Json::array({traitJSON("low", 0.1), traitJSON("high", 0.8)}))},
        {"GET /chat/memories?page=1&limit=8", ok(Json{{"memories", Json::array({memoryJSON("m1")})}})},
        {"GET /chat/memories?page=1&limit=120", ok(Json{{"memories", Json::array({memoryJSON("m1"), memoryJSON("m2")})}})},
        {"GET /data-connections", ok(Json::array({summaryJSON("PHOTOS", "CONNECTED")}))},
        {"GET /data-connections/PHOTOS", ok(detailJSON("PHOTOS"))},
        {"GET /chat/threads?page=1&limit=1&type=SOLO", ok(Json{{"threads", Json::array({threadJSON("solo", "SOLO")})}})},
        {"GET /chat/threads/solo/messages?limit=8", ok(messagesPage("solo", Json::array({messageJSON("s1", "USER", "Hey", "solo")})))},
        {"GET /chat/threads/solo/messages?limit=16", ok(messagesPage("solo", Json::array({messageJSON("s1", "USER", "Hey", "solo")})))},
        {"GET /chat/threads/solo/messages?limit=10", ok(messagesPage("solo", Json::array({messageJSON("s1", "USER", "Hey", "solo")})))},
        {"GET /chat/threads?page=1&limit=40&type=ALL",
         ok(Json{{"threads", Json::array({threadJSON("older", "MULTI", "2024-05-01T10:00:00Z"),
                                          threadJSON("newer", "SOLO", "2024-05-02T09:00:00Z")})}})},
        {"GET /chat/threads/older/messages?limit=60", ok(messagesPage("older", Json::array({messageJSON("o1", "USER", "a", "older")})))},
        {"GET /chat/threads/newer/messages?limit=60", ok(messagesPage("newer", Json::array({messageJSON("n1", "BOT", "b", "newer")})))},
        {"GET /chat/threads/older/messages?limit=10", ok(messagesPage("older", Json::array()))},
        {"GET /chat/threads/newer/messages?limit=10", ok(messagesPage("newer", Json::array()))},
    };
}

// Answers from the table; the older thread's page can be made to arrive late.
LocalHTTPSServer::Handler accountServer(std::map<std::string, Reply> table, int delayOlderMs = 0) {
    return [answer = routes(std::move(table)), delayOlderMs](const RecordedRequest& request) {
        if (delayOlderMs && request.target.rfind("/chat/threads/older/", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayOlderMs));
        }
        return answer(request);
    };
}

TEST(AccountSnapshotLoader, ReadsEveryPartWithItsFixedLimits) {
    SignedIn signedIn(accountServer(accountRoutes()));
    const auto sources = signedIn.client().loadSnapshot(std::nullopt);
    EXPECT_EQ(sources.user.id, "user-1");
    ASSERT_EQ(sources.traits.size(), 2u);
    EXPECT_EQ(sources.traits[0].id, "high");
    EXPECT_EQ(sources.memories.size(), 1u);
    ASSERT_EQ(sources.connections.size(), 1u);
    ASSERT_TRUE(sources.recentSoloThread);
    EXPECT_EQ(sources.recentSoloThread->recap, "User: Hey");
    EXPECT_EQ(signedIn.server.requestsTo("/chat/memories?page=1&limit=8").size(), 1u);
    EXPECT_EQ(signedIn.server.requestsTo("/chat/threads/solo/messages?limit=8").size(), 1u);
}

TEST(AccountSnapshotLoader, FallsBackToTheKnownUserAndEmptiesWhatFails) {
    SignedIn failing(accountServer({}));  // every request is a 404
    records::VelmoraUser known;
    known.id = "known-user";
    const auto sources = failing.client().loadSnapshot(known);
    EXPECT_EQ(sources.user.id, "known-user");
    EXPECT_TRUE(sources.traits.empty());
    EXPECT_TRUE(sources.memories.empty());
    EXPECT_TRUE(sources.connections.empty());
    EXPECT_FALSE(sources.recentSoloThread);

    // A cancelled load is not mistaken for an account without data.
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(failing.client().loadSnapshot(known, cancelled.get_token()), AccountTransportError);

    SignedIn noUser(accountServer({}));
    expectAPIError([&] { noUser.client().loadSnapshot(std::nullopt); }, Kind::requestFailed, "Not found.", 404);
    EXPECT_EQ(noUser.server.requests().size(), 1u);

    auto partial = accountRoutes();
    partial["GET /data-connections/PHOTOS"] = Reply{500, "{}"};
    partial["GET /user/traits"] = Reply{200, "garbage"};
    SignedIn degraded(accountServer(partial));
    const auto rest = degraded.client().loadSnapshot(std::nullopt);
    EXPECT_TRUE(rest.connections.empty());
    EXPECT_TRUE(rest.traits.empty());
    EXPECT_EQ(rest.memories.size(), 1u);
    EXPECT_TRUE(rest.recentSoloThread);
}

TEST(AccountVaultPayloadLoader, FetchesEveryThreadAndOrdersBackupsNewestFirst) {
    SignedIn signedIn(accountServer(accountRoutes(), 60));  // the older thread's page arrives last
    const auto payload = signedIn.client().loadLocalDataVaultPayload(std::nullopt, 120, 40, 60);
    EXPECT_EQ(payload.user.id, "user-1");
    ASSERT_EQ(payload.traits.size(), 2u);
    EXPECT_EQ(payload.traits[0].id, "high");
    EXPECT_EQ(payload.memories.size(), 2u);
    EXPECT_EQ(payload.connections.size(), 1u);
    ASSERT_EQ(payload.threadBackups.size(), 2u);
    EXPECT_EQ(payload.threadBackups[0].thread.id, "newer");
    EXPECT_EQ(payload.threadBackups[0].messages.at(0).id, "n1");
    EXPECT_EQ(payload.threadBackups[1].thread.id, "older");
    ASSERT_TRUE(payload.recentSoloThread);
    // The solo thread is capped at 16 messages; the backups ask for the full limit.
    EXPECT_EQ(signedIn.server.requestsTo("/chat/threads/solo/messages?limit=16").size(), 1u);
    EXPECT_EQ(signedIn.server.requestsTo("/chat/threads/older/messages?limit=60").size(), 1u);

    SignedIn small(accountServer(accountRoutes()));
    const auto limited = small.client().loadLocalDataVaultPayload(1, 120, 40, 10);
    EXPECT_EQ(limited.traits.size(), 1u);
    EXPECT_EQ(small.server.requestsTo("/chat/threads/solo/messages?limit=10").size(), 1u);
    EXPECT_EQ(small.server.requestsTo("/chat/threads/newer/messages?limit=10").size(), 1u);
}

TEST(AccountVaultPayloadLoader, AccountWithoutThreadsHasNoBackupsAndNoSoloThread) {
    auto table = accountRoutes();
    table["GET /chat/threads?page=1&limit=40&type=ALL"] = ok(Json{{"threads", Json::array()}});
    table["GET /chat/threads?page=1&limit=1&type=SOLO"] = ok(Json{{"threads", Json::array()}});
    SignedIn signedIn(accountServer(table));
    const auto payload = signedIn.client().loadLocalDataVaultPayload(std::nullopt, 120, 40, 60);
    EXPECT_TRUE(payload.threadBackups.empty());
    EXPECT_FALSE(payload.recentSoloThread);
    EXPECT_TRUE(signedIn.server.requestsTo("/chat/threads/").empty());
}

TEST(AccountVaultPayloadLoader, AnyFailingPartFailsTheWholePayload) {
    struct Case {
        std::string route;
        Reply reply;
        std::string message;
    };
    const std::vector<Case> cases{
        {"GET /chat/threads/older/messages?limit=60", {503, R"({"message":"Thread store busy."})"}, "Thread store busy."},
        {"GET /user/traits", {500, R"({"message":"Traits offline."})"}, "Traits offline."},
        {"GET /user/me", {500, R"({"message":"No user."})"}, "No user."},
        {"GET /data-connections/PHOTOS", {500, R"({"message":"Photos offline."})"}, "Photos offline."},
        {"GET /chat/threads/solo/messages?limit=16", {500, R"({"message":"Solo offline."})"}, "Solo offline."},
    };
    for (const auto& c : cases) {
        auto table = accountRoutes();
        table[c.route] = c.reply;
        SignedIn signedIn(accountServer(table));
        try {
            signedIn.client().loadLocalDataVaultPayload(std::nullopt, 120, 40, 60);
            ADD_FAILURE() << c.route;
        } catch (const APIClientError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }

    // The thread list is awaited first, so its failure is the one reported.
    auto table = accountRoutes();
    table["GET /user/me"] = Reply{500, R"({"message":"No user."})"};
    table["GET /chat/threads?page=1&limit=40&type=ALL"] = Reply{500, R"({"message":"No threads."})"};
    SignedIn both(accountServer(table));
    expectAPIError([&] { both.client().loadLocalDataVaultPayload(std::nullopt, 120, 40, 60); }, Kind::requestFailed,
                   "No threads.", 500);
}

}  // namespace
}  // namespace velmora::account::test
