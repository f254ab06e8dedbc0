#include <thread>

#include <gtest/gtest.h>

#include "account_test_support.h"

namespace velmora::account::test {
namespace {

using Kind = APIClientError::Kind;
using records::ConnectionProvider;

std::vector<std::string> ids(const std::vector<records::VelmoraTrait>& traits) {
    std::vector<std::string> out;
    for (const auto& trait : traits) out.push_back(trait.id);
    return out;
}

TEST(AccountDataReaders, TraitsComeHighestFirstKeepingServerOrderOnTies) {
    SignedIn signedIn(routes({{"GET /user/traits", ok(Json::array({traitJSON("low", 0.2), traitJSON("A", 0.9), traitJSON("B", 0.9)}))}}));
    struct Case {
        std::optional<int> limit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{{std::nullopt, {"A", "B", "low"}}, {2, {"A", "B"}}, {5, {"A", "B", "low"}}, {0, {}}, {-1, {}}};
    for (const auto& c : cases) EXPECT_EQ(ids(signedIn.client().getTraits(c.limit)), c.expected);
    EXPECT_EQ(signedIn.server.requests().size(), cases.size());  // also sent for an empty limit
}

TEST(AccountDataReaders, MemoriesAskForPageOneWithAtLeastOne) {
    SignedIn signedIn([](const RecordedRequest& request) -> Reply {
        if (request.target == "/chat/memories?page=1&limit=7") return ok(Json::object());
        return ok(Json{{"memories", Json::array({memoryJSON("m1"), memoryJSON("m2"), memoryJSON("m3")})}});
    });
    const std::vector<std::pair<int, std::string>> cases{
        {0, "/chat/memories?page=1&limit=1"}, {-4, "/chat/memories?page=1&limit=1"}, {120, "/chat/memories?page=1&limit=120"}};
    for (const auto& [limit, target] : cases) {
        EXPECT_EQ(signedIn.client().getMemories(limit).size(), 3u);  // the list is not cut here
        EXPECT_EQ(signedIn.server.requests().back().target, target);
    }
    EXPECT_THROW(signedIn.client().getMemories(7), APIClientError);  // "data": {} has no memories
}

TEST(AccountDataReaders, ConnectionDetailIsOptionalButStrict) {
    SignedIn signedIn(routes({{"GET /data-connections/GOOGLE_CALENDAR", ok(detailJSON("GOOGLE_CALENDAR"))},
                              {"GET /data-connections/YOUTUBE", {200, R"({"success":true,"data":null})"}},
                              {"GET /data-connections/TIKTOK", {200, R"({"success":true})"}},
                              {"GET /data-connections/PHOTOS", ok(Json{{"id", "x"}, {"provider", "PHOTOS"}})}}));
    const auto calendar = signedIn.client().getConnectionDetail(ConnectionProvider::googleCalendar);
    ASSERT_TRUE(calendar && calendar->data);
    EXPECT_EQ(calendar->data->provider, ConnectionProvider::googleCalendar);
    EXPECT_FALSE(signedIn.client().getConnectionDetail(ConnectionProvider::youtube));
    EXPECT_THROW(signedIn.client().getConnectionDetail(ConnectionProvider::tiktok), APIClientError);
    EXPECT_THROW(signedIn.client().getConnectionDetail(ConnectionProvider::photos), APIClientError);
}

TEST(AccountDataReaders, ConnectedDetailsAreFetchedTogetherAndOrderedByWireName) {
    const Json summaries = Json::array({summaryJSON("PHOTOS", "CONNECTED"), summaryJSON("TWITTER", "PENDING"),
                                        summaryJSON("APPLE_MUSIC", "CONNECTED"), summaryJSON("GOOGLE_CALENDAR", "CONNECTED"),
                                        summaryJSON("YOUTUBE", "CONNECTED")});
    SignedIn signedIn([&](const RecordedRequest& request) -> Reply {
        if (request.target == "/data-connections") return ok(summaries);
        // The first-listed provider answers last.
        if (request.target == "/data-connections/PHOTOS") std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (request.target == "/data-connections/YOUTUBE") return {200, R"({"success":true,"data":null})"};
        return ok(detailJSON(request.target.substr(std::string("/data-connections/").size())));
    });
    std::vector<std::string> providers;
    for (const auto& detail : signedIn.client().getConnectedConnectionDetails()) {
        providers.emplace_back(records::rawValue(detail.summary.provider));
    }
    EXPECT_EQ(providers, (std::vector<std::string>{"APPLE_MUSIC", "GOOGLE_CALENDAR", "PHOTOS"}));
    EXPECT_EQ(signedIn.server.requestsTo("/data-connections/").size(), 4u);
    EXPECT_TRUE(signedIn.server.requestsTo("/data-connections/TWITTER").empty());
}

TEST(AccountDataReaders, ConnectedDetailsFailWholeOrSendNothingExtra) {
    SignedIn none(routes({{"GET /data-connections", ok(Json::array({summaryJSON("PHOTOS", "DISCONNECTED")}))}}));
    EXPECT_TRUE(none.client().getConnectedConnectionDetails().empty());
    EXPECT_EQ(none.server.requests().size(), 1u);

    SignedIn unknown(routes({{"GET /data-connections", ok(Json::array({summaryJSON("MYSPACE", "CONNECTED")}))}}));
    EXPECT_THROW(unknown.client().getConnectedConnectionDetails(), APIClientError);

    SignedIn failing(routes({{"GET /data-connections", ok(Json::array({summaryJSON("PHOTOS", "CONNECTED"), summaryJSON("TIKTOK", "CONNECTED")}))},
                             {"GET /data-connections/PHOTOS", ok(detailJSON("PHOTOS"))},
                             {"GET /data-connections/TIKTOK", {500, R"({"message":"TikTok is down."})"}}}));
    expectAPIError([&] { failing.client().getConnectedConnectionDetails(); }, Kind::requestFailed, "TikTok is down.", 500);
}

}  // namespace
}  // namespace velmora::account::test
