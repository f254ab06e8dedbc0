#include <gtest/gtest.h>

#include "account_test_support.h"

namespace velmora::account::test {
namespace {

using Kind = APIClientError::Kind;

TEST(AccountSignIn, PhoneCodeRequestSucceedsOnAnyStatusObjectAndFailsOnAFalseFlag) {
    struct Case {
        Reply reply;
        std::optional<std::string> failure;
        Kind kind = Kind::requestFailed;
    };
    const std::vector<Case> cases{
        {{200, "{}"}, std::nullopt},
        {{200, R"({"success":true})"}, std::nullopt},
        {{201, R"({"success":true,"message":"Code sent."})"}, std::nullopt},
        {{200, R"({"success":false,"message":"Too many codes."})"}, "Too many codes."},
        {{202, R"({"success":false})"}, "Velmora could not complete the request."},
        {{200, "[]"}, "", Kind::responseDecodingFailed},
        {{200, R"({"message":5})"}, "", Kind::responseDecodingFailed},
    };
    for (const auto& c : cases) {
        LocalHTTPSServer server([&](const RecordedRequest&) { return c.reply; });
        auto made = makeClient(server.baseURL());
        try {
            made.client->sendPhoneCode("+15551234567");
            EXPECT_FALSE(c.failure) << c.reply.body;
        } catch (const APIClientError& error) {
            ASSERT_TRUE(c.failure) << error.what();
            EXPECT_EQ(error.kind(), c.kind);
            if (c.kind == Kind::requestFailed) {
                EXPECT_EQ(std::string(error.what()), *c.failure);
                EXPECT_EQ(error.statusCode(), c.reply.status);
            }
        }
        const auto request = server.requests().at(0);
        EXPECT_EQ(request.method + " " + request.target, "POST /user/signup");
        EXPECT_FALSE(request.has("authorization"));
        EXPECT_EQ(Json::parse(request.body), Json({{"phone", "+15551234567"}}));
    }
}

TEST(AccountSignIn, VerifiedCodeStoresTheTokenPairInEveryAnswerShape) {
    const Json user = userJSON("user-7");
    const Json tokens{{"access_token", "A"}, {"refresh_token", "R"}, {"expires_in", "20"}};
    const std::vector<Json> shapes{
        Json{{"success", true}, {"data", {{"user", user}, {"tokens", tokens}}}},
        Json{{"success", true}, {"data", {{"user", user}}}, {"tokens", tokens}},
        Json{{"success", true}, {"data", {{"user", user}}}, {"access_token", "A"}, {"refresh_token", "R"}, {"expires_in", 20}},
    };
    for (const auto& shape : shapes) {
        LocalHTTPSServer server(routes({{"POST /user/verify", {200, shape.dump()}}}));
        auto made = makeClient(server.baseURL());
        const auto before = records::currentDate();
        EXPECT_EQ(made.client->verifyPhoneCode("+15551234567", "123456").id, "user-7");
        const auto stored = made.tokens->stored();
        ASSERT_TRUE(stored) << shape.dump();
        EXPECT_EQ(stored->accessToken, "A");
        EXPECT_EQ(stored->refreshToken, "R");
        EXPECT_EQ(stored->expiresIn, 20);
        // A lifetime of 30 seconds or less expires at receipt.
        EXPECT_GE(stored->expiresAt, before);
        EXPECT_LE(stored->expiresAt, records::currentDate());

        const auto request = server.requests().at(0);
        EXPECT_FALSE(request.has("authorization"));
        EXPECT_EQ(Json::parse(request.body), Json({{"phone", "+15551234567"},
                                                   {"code", "123456"},
                                                   {"acceptedPrivacyPolicy", true},
                                                   {"acceptedAiDataPolicy", true}}));
    }
}

TEST(AccountSignIn, VerifyFailuresStoreNothing) {
    LocalHTTPSServer server(routes({{"POST /user/verify", {200, R"({"success":true,"data":{"user":{"id":"u"}}})"}}}));
    auto made = makeClient(server.baseURL());
    expectAPIError([&] { made.client->verifyPhoneCode("+15551234567", "123456"); }, Kind::responseDecodingFailed,
                   "Velmora returned a response this build could not read yet. Status 200. "
                   "Missing key at data: Missing required token field accessToken. Response keys: data, success.");
    EXPECT_FALSE(made.tokens->stored());

    LocalHTTPSServer good(routes({{"POST /user/verify", ok(Json{{"user", userJSON()}, {"tokens", {{"accessToken", "A"}, {"refreshToken", "R"}}}})}}));
    auto failing = makeClient(good.baseURL());
    failing.tokens->failSave = true;
    EXPECT_THROW(failing.client->verifyPhoneCode("+15551234567", "123456"), std::runtime_error);
}

TEST(AccountSignIn, ProfileUpdateAndSignOutCarryTheSession) {
    std::string signOutBody;
    LocalHTTPSServer server([&](const RecordedRequest& request) -> Reply {
        if (request.target == "/user/profile") return ok(Json{{"id", "p1"}, {"name", "Ada"}});
        if (request.target == "/user/signout") return {200, signOutBody};
        return {404, "{}"};
    });
    auto made = makeClient(server.baseURL());
    made.tokens->put("access", "refresh", std::chrono::hours(1));

    records::LocalVelmoraSignupProfile profile{"Ada", "1990-02-03", std::nullopt, {}, false};
    EXPECT_EQ(made.client->updateProfile(profile).name, "Ada");
    const auto put = server.requestsTo("/user/profile").at(0);
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.header("authorization"), "Bearer access");
    EXPECT_EQ(put.header("content-type"), "application/json");
    const Json body = Json::parse(put.body);
    EXPECT_FALSE(body.contains("occupation"));
    EXPECT_EQ(body, Json({{"name", "Ada"}, {"birthday", "1990-02-03"}, {"relationshipTerm", Json::array()}, {"dealbreaker", false}}));

    for (const std::string answer : {"", "{}", R"({"success":true,"data":null})"}) {
        signOutBody = answer;
        EXPECT_NO_THROW(made.client->signOut()) << answer;
    }
    const auto signOut = server.requestsTo("/user/signout").at(0);
    EXPECT_EQ(signOut.method, "POST");
    EXPECT_TRUE(signOut.body.empty());
    EXPECT_FALSE(signOut.has("content-type"));
    EXPECT_EQ(signOut.header("authorization"), "Bearer access");

    signOutBody = "not json";
    EXPECT_THROW(made.client->signOut(), APIClientError);
    // An empty body is an answer only for the sign-out.
    signOutBody = "";
    LocalHTTPSServer empty(routes({{"PUT /user/profile", {200, ""}}}));
    auto other = makeClient(empty.baseURL());
    other.tokens->put("access", "refresh", std::chrono::hours(1));
    try {
        other.client->updateProfile(profile);
        ADD_FAILURE();
    } catch (const APIClientError& error) {
        EXPECT_EQ(error.kind(), Kind::responseDecodingFailed);
        EXPECT_EQ(std::string(error.what()).find("Response keys"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmora::account::test
