#include <gtest/gtest.h>

#include "account_test_support.h"

namespace velmora::account::test {
namespace {

using Kind = APIClientError::Kind;
using records::ThreadType;

TEST(AccountServerThreads, ListsAndPagesUseAtLeastOneAsLimit) {
    SignedIn signedIn([](const RecordedRequest& request) -> Reply {
        if (request.target.rfind("/chat/threads?", 0) == 0) {
            return ok(Json{{"threads", Json::array({threadJSON("t1", "SUPPORT")})}});
        }
        return ok(messagesPage("t1", Json::array({messageJSON("m1", "BOT", "Hi")})));
    });
    struct Case {
        ThreadType type;
        int limit;
        std::string target;
    };
    const std::vector<Case> lists{{ThreadType::support, 0, "/chat/threads?page=1&limit=1&type=SUPPORT"},
                                  {ThreadType::multi, -3, "/chat/threads?page=1&limit=1&type=MULTI"},
                                  {ThreadType::all, 40, "/chat/threads?page=1&limit=40&type=ALL"},
                                  {ThreadType::solo, 1, "/chat/threads?page=1&limit=1&type=SOLO"}};
    for (const auto& c : lists) {
        const auto threads = signedIn.client().getThreads(c.type, c.limit);
        ASSERT_EQ(threads.size(), 1u);
        EXPECT_EQ(threads[0].type, ThreadType::support);
        EXPECT_EQ(signedIn.server.requests().back().target, c.target);
    }
    const auto page = signedIn.client().getThreadMessages("t1", 0);
    EXPECT_EQ(signedIn.server.requests().back().target, "/chat/threads/t1/messages?limit=1");
    ASSERT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(page.messages[0].senderType, records::MessageSender::bot);
}

TEST(AccountServerThreads, ThreadIdsFromTheServerStayOneSegment) {
    SignedIn signedIn([](const RecordedRequest&) { return ok(messagesPage("x", Json::array())); });
    const std::vector<std::pair<std::string, std::string>> cases{
        {"thread-9_a.b~c", "/chat/threads/thread-9_a.b~c/messages?limit=60"},
        {"../user/me", "/chat/threads/..%2Fuser%2Fme/messages?limit=60"},
        {"a?b#c d", "/chat/threads/a%3Fb%23c%20d/messages?limit=60"},
        {"ünï", "/chat/threads/%C3%BCn%C3%AF/messages?limit=60"},
    };
    for (const auto& [id, target] : cases) {
        signedIn.client().getThreadMessages(id, 60);
        EXPECT_EQ(signedIn.server.requests().back().target, target);
    }
    const auto sent = signedIn.server.requests().size();
    for (const std::string id : {"", ".", ".."}) {
        expectAPIError([&] { signedIn.client().getThreadMessages(id, 5); }, Kind::invalidResponse,
                       "The server returned an invalid response.");
        expectAPIError([&] { signedIn.client().sendThreadMessage(id, "hi"); }, Kind::invalidResponse,
                       "The server returned an invalid response.");
    }
    EXPECT_EQ(signedIn.server.requests().size(), sent);
}

TEST(AccountServerThreads, PostedMessageReturnsTheStoredMessageAndTheOptionalReply) {
    Json answer{{"threadId", "t1"}, {"message", messageJSON("m1", "USER", "Hello")}};
    SignedIn signedIn([&](const RecordedRequest&) { return ok(answer); });
    auto first = signedIn.client().sendThreadMessage("t1", "Hello");
    EXPECT_EQ(first.message.content, "Hello");
    EXPECT_FALSE(first.assistantMessage);
    answer["assistantMessage"] = messageJSON("m2", "BOT", "Hi there");
    EXPECT_EQ(signedIn.client().sendThreadMessage("t1", "Hello").assistantMessage->content, "Hi there");
    const auto request = signedIn.server.requests().back();
    EXPECT_EQ(request.method + " " + request.target, "POST /chat/threads/t1/messages");
    EXPECT_EQ(Json::parse(request.body), Json({{"content", "Hello"}}));
}

TEST(AccountServerThreads, RecentSoloThreadRecapsTheLastFourMessages) {
    struct Case {
        int count;
        std::string recap;
    };
    const std::vector<Case> cases{
        {0, ""},
        {3, "User: m0 Assistant: m1 User: m2"},
        {10, "User: m6 Assistant: m7 User: m8 Assistant: m9"},
    };
    for (const auto& c : cases) {
        Json messages = Json::array();
        for (int i = 0; i < c.count; ++i) {
            messages.push_back(messageJSON("id" + std::to_string(i), i % 2 ? "BOT" : "USER", "m" + std::to_string(i), "solo-1"));
        }
        SignedIn signedIn(routes({{"GET /chat/threads?page=1&limit=1&type=SOLO", ok(Json{{"threads", Json::array({threadJSON("solo-1", "SOLO")})}})},
                                  {"GET /chat/threads/solo-1/messages?limit=8", ok(messagesPage("solo-1", messages))}}));
        const auto solo = signedIn.client().getRecentSoloThread(8);
        ASSERT_TRUE(solo);
        EXPECT_EQ(solo->thread.id, "solo-1");
        EXPECT_EQ(solo->messages.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(solo->recap, c.recap);
    }

    records::ChatThreadMessage twoLines;
    twoLines.senderType = records::MessageSender::bot;
    twoLines.content = "first\nsecond\nthird";
    EXPECT_EQ(RecentSoloThread::recapOf({twoLines}), "Assistant: first second third");

    SignedIn none(routes({{"GET /chat/threads?page=1&limit=1&type=SOLO", ok(Json{{"threads", Json::array()}})}}));
    EXPECT_FALSE(none.client().getRecentSoloThread(8));
    EXPECT_EQ(none.server.requests().size(), 1u);

    SignedIn failing(routes({{"GET /chat/threads?page=1&limit=1&type=SOLO", ok(Json{{"threads", Json::array({threadJSON("s", "SOLO")})}})}}));
    EXPECT_THROW(failing.client().getRecentSoloThread(8), APIClientError);
}

TEST(AccountPersonProfiles, UserIdsAreCheckedBeforeAndAfterTheRequest) {
    const std::string longest(160, 'a');
    SignedIn signedIn([](const RecordedRequest& request) -> Reply {
        const std::string prefix = "/user/";
        std::string id = request.target.substr(prefix.size(), request.target.size() - prefix.size() - std::string("/profile").size());
        if (id == "someone-else") id = "another";
        return ok(Json{{"id", id}, {"name", "Sam"}, {"profilePictures", Json::array()}});
    });
    for (const std::string& id : {std::string("user_1-A"), longest}) {
        EXPECT_EQ(signedIn.client().getPersonProfileByUserID(id).id, id);
        EXPECT_EQ(signedIn.server.requests().back().target, "/user/" + id + "/profile");
    }
    const auto sent = signedIn.server.requests().size();
    for (const std::string& id : {std::string(161, 'a'), std::string(), std::string("a b"), std::string("a.b"),
                                  std::string("ä"), std::string("../me")}) {
        expectAPIError([&] { signedIn.client().getPersonProfileByUserID(id); }, Kind::invalidResponse,
                       "The server returned an invalid response.");
    }
    EXPECT_EQ(signedIn.server.requests().size(), sent);
    expectAPIError([&] { signedIn.client().getPersonProfileByUserID("someone-else"); }, Kind::invalidResponse,
                   "The server returned an invalid response.");
}

TEST(AccountPersonProfiles, SharedLinksMustBePublicProfileLinks) {
    SignedIn signedIn(routes({{"GET /user/public-profile/sam-42", ok(Json{{"id", "u9"}, {"profilePictures", Json::array()}})}}));
    EXPECT_EQ(signedIn.client().getPersonProfileBySharedLink("https://velmora.app/public-profile/sam-42").id, "u9");
    const std::string hint = "Paste a shared Velmora profile link, such as https://velmora.app/public-profile/name-code.";
    for (const char* link : {"https://elsewhere.app/public-profile/sam-42", "http://velmora.app/public-profile/sam-42",
                             "https://velmora.app/settings/sam-42", "sam-42", ""}) {
        expectAPIError([&] { signedIn.client().getPersonProfileBySharedLink(link); }, Kind::requestFailed, hint, 400);
    }
    EXPECT_EQ(signedIn.server.requests().size(), 1u);
}

}  // namespace
}  // namespace velmora::account::test
