#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "account/response_messages.h"
#include "account_test_support.h"

namespace velmora::account::test {
namespace {

using Kind = APIClientError::Kind;

TEST(AccountRequestCore, ResolvesPathsAgainstTheBaseOriginAndSendsTheFixedHeaders) {
    LocalHTTPSServer server(routes({{"GET /user/me", ok(userJSON())},
                                    {"GET /chat/memories?page=1&limit=8", ok(Json{{"memories", Json::array()}})},
                                    {"POST /chat/threads/t1/messages",
                                     ok(Json{{"threadId", "t1"}, {"message", messageJSON("m1", "USER", "hi", "t1")}})}}));
    // The base's own path is replaced by the request path; a query stays as written.
    auto made = makeClient(server.baseURL() + "/api/v2/");
    made.tokens->put("access-1", "refresh-1", std::chrono::hours(1));
    made.client->loadSnapshot(std::nullopt);
    made.client->getMemories(8);
    made.client->sendThreadMessage("t1", "Hello");

    const auto me = server.requestsTo("/user/me").at(0);
    EXPECT_EQ(me.header("accept"), "application/json");
    EXPECT_EQ(me.header("x-velmora-platform"), "macos");
    EXPECT_EQ(me.header("x-velmora-is-native"), "true");
    EXPECT_EQ(me.header("authorization"), "Bearer access-1");
    EXPECT_FALSE(me.has("content-type"));
    EXPECT_TRUE(me.body.empty());
    EXPECT_EQ(server.requestsTo("/chat/memories?page=1&limit=8").size(), 2u);  // snapshot and direct call

    const auto post = server.requestsTo("/chat/threads/t1/messages").at(0);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.header("content-type"), "application/json");
    EXPECT_EQ(Json::parse(post.body), Json({{"content", "Hello"}}));
    EXPECT_TRUE(server.requestsTo("/api").empty());
}

TEST(AccountRequestCore, JudgesStatusFlagAndBodyOfEveryAnswer) {
    const std::string eightKeys = R"({"h":1,"g":1,"f":1,"e":1,"d":1,"c":1,"b":1,"a":1})";
    struct Case {
        Reply reply;
        Kind kind;
        std::string message;  // empty: compared by prefix below
        int status;
    };
    const std::string unreadable = "Velmora returned a response this build could not read yet. Status ";
    const std::vector<Case> cases{
        {{500, R"({"message":"Server is resting."})"}, Kind::requestFailed, "Server is resting.", 500},
        {{502, "<html>Bad gateway</html>"}, Kind::requestFailed, "Request failed with status 502.", 502},
        {{404, R"({"message":7})"}, Kind::requestFailed, "Request failed with status 404.", 404},
        {{400, R"({"message":""})"}, Kind::requestFailed, "", 400},
        // Redirects are not followed.
        {{302, "", "https://elsewhere.example/user/me"}, Kind::requestFailed, "Request failed with status 302.", 302},
        {{200, R"({"success":false})"}, Kind::requestFailed, "Velmora could not complete the request.", 200},
        {{201, R"({"success":false,"message":"Try later."})"}, Kind::requestFailed, "Try later.", 201},
        {{200, ""}, Kind::responseDecodingFailed, "", 0},
        {{200, R"({"success":true,"data":{"name":"no id"}})"}, Kind::responseDecodingFailed, "", 0},
        {{200, eightKeys}, Kind::responseDecodingFailed, "", 0},
        {{200, R"({"success":"no","data":{}})"}, Kind::responseDecodingFailed, "", 0},
    };
    for (const auto& c : cases) {
        LocalHTTPSServer server([&](const RecordedRequest&) { return c.reply; });
        auto made = makeClient(server.baseURL());
        made.tokens->put("a", "r", std::chrono::hours(1));
        try {
            made.client->loadSnapshot(std::nullopt);
            ADD_FAILURE() << c.reply.body;
        } catch (const APIClientError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.reply.body;
            EXPECT_EQ(error.statusCode(), c.status) << c.reply.body;
            if (c.kind == Kind::requestFailed) {
                EXPECT_EQ(std::string(error.what()), c.message);
            } else {
                EXPECT_EQ(std::string(error.what()).rfind(unreadable + "200. ", 0), 0u) << error.what();
            }
        }
        EXPECT_EQ(server.requests().size(), 1u) << "no refresh and no retry for " << c.reply.body;
    }
}

TEST(AccountRequestCore, DecodingFailureTextsNameTheFirstSixKeys) {
    namespace m = response_messages;
    EXPECT_EQ(m::topLevelKeySummary(R"({"user":1,"ok":true})"), "ok, user");
    EXPECT_EQ(m::topLevelKeySummary(R"({"h":1,"g":1,"f":1,"e":1,"d":1,"c":1,"b":1,"a":1})"), "a, b, c, d, e, f");
    EXPECT_EQ(m::topLevelKeySummary(R"({"b":1,"Z":2,"a":3})"), "Z, a, b");
    EXPECT_EQ(m::topLevelKeySummary("{}"), std::nullopt);
    EXPECT_EQ(m::topLevelKeySummary("[1]"), std::nullopt);
    EXPECT_EQ(m::decodingFailureMessage(200, "", "Broken."),
              "Velmora returned a response this build could not read yet. Status 200. Broken.");
    EXPECT_EQ(m::decodingFailureMessage(201, R"({"ok":1})", "Missing key"),
              "Velmora returned a response this build could not read yet. Status 201. Missing key. Response keys: ok.");

    struct FlagCase {
        const char* body;
        std::optional<std::string> message;
    };
    const std::vector<FlagCase> flags{
        {R"({"success":false})", "Velmora could not complete the request."},
        {R"({"success":false,"message":""})", ""},
        {R"({"success":false,"message":null})", "Velmora could not complete the request."},
        {R"({"success":true,"message":"fine"})", std::nullopt},
        {R"({"message":"no flag"})", std::nullopt},
        {R"({"success":null})", std::nullopt},
        {R"({"success":false,"message":3})", std::nullopt},
        {R"({"success":"false"})", std::nullopt},
        {"[false]", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& f : flags) EXPECT_EQ(m::applicationFailureMessage(f.body), f.message) << f.body;
}

TEST(AccountRequestCore, RefusesOversizedAnswersBeforeDecoding) {
    const std::string big = envelope(Json{{"memories", Json::array()}, {"padding", std::string(4096, 'x')}});
    // With a length the answer is refused at its header; in chunks, once the cap is passed.
    std::atomic<bool> chunked = false;
    LocalHTTPSServer server([&](const RecordedRequest&) {
        Reply reply{200, big};
        reply.chunked = chunked.load();
        return reply;
    });
    auto settings = trustingSettings();
    settings.maximumResponseBytes = 1024;
    auto made = makeClient(server.baseURL(), settings);
    made.tokens->put("a", "r", std::chrono::hours(1));
    for (const bool inChunks : {false, true}) {
        chunked = inChunks;
        expectAPIError([&] { made.client->getMemories(5); }, Kind::invalidResponse,
                       "The server returned an invalid response.");
    }

    settings.maximumResponseBytes = big.size();
    auto roomy = makeClient(server.baseURL(), settings);
    roomy.tokens->put("a", "r", std::chrono::hours(1));
    EXPECT_TRUE(roomy.client->getMemories(5).empty());
}

// A port with a listener that never answers: TCP connects, TLS never completes.
struct SilentListener {
    int fd = -1;
    int port = 0;
    SilentListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd); }
};

TEST(AccountRequestCore, TransportFailuresAreNotAuthenticationRefusals) {
    using TKind = AccountTransportError::Kind;
    auto settings = trustingSettings();
    settings.connectTimeout = std::chrono::milliseconds(300);
    const auto expectTransport = [](VelmoraAPIClient& client, TKind kind, std::stop_token stop = {}) {
        try {
            client.getMemories(1, stop);
            ADD_FAILURE() << "expected a transport failure";
        } catch (const AccountTransportError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
            EXPECT_EQ(isNetworkFailure(error), kind != TKind::cancelled);
            EXPECT_FALSE(isAuthenticationRefusal(error));
        }
    };

    int closedPort = 0;
    {
        SilentListener reserved;
        closedPort = reserved.port;
    }
    auto refused = makeClient("https://127.0.0.1:" + std::to_string(closedPort), settings);
    refused.tokens->put("a", "r", std::chrono::hours(1));
    expectTransport(*refused.client, TKind::cannotConnect);

    SilentListener silent;
    auto stalled = makeClient("https://127.0.0.1:" + std::to_string(silent.port), settings);
    stalled.tokens->put("a", "r", std::chrono::hours(1));
    expectTransport(*stalled.client, TKind::timedOut);

    LocalHTTPSServer server(routes({}));
    AccountHTTPSettings untrusting;  // the system's authorities do not know the test certificate
    untrusting.connectTimeout = std::chrono::milliseconds(30000);  // loading the system authorities can be slow
    VelmoraAPIClient strict(server.baseURL(), refused.tokens, std::make_shared<AccountHTTPSession>(untrusting));
    expectTransport(strict, TKind::secureConnectionFailed);

    std::stop_source cancelled;
    cancelled.request_stop();
    auto idle = makeClient(server.baseURL());
    idle.tokens->put("a", "r", std::chrono::hours(1));
    expectTransport(*idle.client, TKind::cancelled, cancelled.get_token());
    EXPECT_TRUE(server.requests().empty());
}

// An answer whose bytes keep arriving, slower than any honest one, ends at the limit of the
// whole exchange with the time-out's sentence: a trickle never holds a request for hours.
TEST(AccountRequestCore, ATrickledAnswerEndsAtTheWholeExchangeLimit) {
    LocalHTTPSServer server([](const RecordedRequest&) {
        Reply reply(200);
        reply.stream = velmora::test::slowStream(
            envelope(Json{{"memories", Json::array()}, {"padding", std::string(4096, 'x')}}), 32);
        return reply;
    });
    auto settings = trustingSettings();
    EXPECT_EQ(settings.totalTimeout, kAccountExchangeLimit);
    settings.totalTimeout = std::chrono::milliseconds(500);
    auto made = makeClient(server.baseURL(), settings);
    made.tokens->put("a", "r", std::chrono::hours(1));
    const auto started = std::chrono::steady_clock::now();
    try {
        made.client->getMemories(5);
        ADD_FAILURE() << "a trickled answer was read whole";
    } catch (const AccountTransportError& error) {
        EXPECT_EQ(error.kind(), AccountTransportError::Kind::timedOut);
        EXPECT_STREQ(error.what(), "The request timed out.");
        EXPECT_FALSE(isAuthenticationRefusal(error)) << "the stored session stays";
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "ended at its limit, not by itself";
}

TEST(AccountRequestCore, TrustsTheCertificatesFileSslCertFileNamesOrElseTheSystems) {
    LocalHTTPSServer server([](const RecordedRequest&) { return Reply(200, "{}"); });
    const HTTPRequest request{server.baseURL() + "/user/me", "GET", {}, std::nullopt, {}};
    const auto sendWith = [&](const char* certificates) {
        const velmora::test::ScopedEnvironment variable("SSL_CERT_FILE", certificates);
        AccountHTTPSettings settings;  // as every network reader makes them
        settings.connectTimeout = std::chrono::milliseconds(30000);
        return AccountHTTPSession(settings).send(request).status;
    };
    EXPECT_EQ(sendWith(TestCertificate::shared().certificateFile.c_str()), 200);
    for (const char* certificates : {static_cast<const char*>(nullptr), "/nonexistent/authority.pem", "/"}) {
        SCOPED_TRACE(certificates ? certificates : "(unset)");
        try {
            sendWith(certificates);
            ADD_FAILURE() << "a certificate no trusted authority signed was accepted";
        } catch (const AccountTransportError& error) {
            EXPECT_EQ(error.kind(), AccountTransportError::Kind::secureConnectionFailed);
        }
    }
}

TEST(AccountRequestCore, AcceptsOnlyHttpsServerAddresses) {
    auto tokens = std::make_shared<MemoryTokenStore>();
    auto session = std::make_shared<AccountHTTPSession>();
    for (const char* address : {"http://127.0.0.1:8080", "ftp://velmora.example", "velmora.example", "", "https://"}) {
        EXPECT_THROW(VelmoraAPIClient(address, tokens, session), AccountServerAddressError) << address;
    }
    EXPECT_NO_THROW(VelmoraAPIClient("https://api.velmora.example/v1", tokens, session));
    EXPECT_NO_THROW(VelmoraAPIClient("HTTPS://api.velmora.example", tokens, session));
}

}  // namespace
}  // namespace velmora::account::test
