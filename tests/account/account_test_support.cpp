#include "account_test_support.h"

#include <stdexcept>

namespace velmora::account::test {

std::optional<records::StoredTokenPair> MemoryTokenStore::loadTokens() {
    if (failLoad) throw std::runtime_error("token store could not be read");
    const std::lock_guard lock(mutex_);
    return tokens_;
}

void MemoryTokenStore::saveTokens(const records::StoredTokenPair& tokens) {
    if (failSave) throw std::runtime_error("token store could not be written");
    const std::lock_guard lock(mutex_);
    tokens_ = tokens;
    ++saves_;
}

void MemoryTokenStore::clearTokens() {
    const std::lock_guard lock(mutex_);
    tokens_.reset();
}

void MemoryTokenStore::put(const std::string& access, const std::string& refresh, std::chrono::seconds expiresFromNow) {
    const std::lock_guard lock(mutex_);
    tokens_ = records::StoredTokenPair{access, refresh, expiresFromNow.count(), records::currentDate() + expiresFromNow};
}

std::optional<records::StoredTokenPair> MemoryTokenStore::stored() const {
    const std::lock_guard lock(mutex_);
    return tokens_;
}

LocalHTTPSServer::Handler routes(std::map<std::string, Reply> table) {
    return [table = std::move(table)](const RecordedRequest& request) {
        const auto found = table.find(request.method + " " + request.target);
        return found == table.end() ? Reply{404, R"({"message":"Not found."})"} : found->second;
    };
}

std::string envelope(const Json& data) { return Json{{"success", true}, {"data", data}}.dump(); }
Reply ok(const Json& data) { return {200, envelope(data)}; }

Reply tokenReply(const std::string& access, const std::string& refresh, std::int64_t expiresIn) {
    return ok(Json{{"accessToken", access}, {"refreshToken", refresh}, {"expiresIn", expiresIn}});
}

Json userJSON(const std::string& id) {
    return Json{{"id", id}, {"phone", "+15551234567"}, {"createdAt", "2024-01-01T00:00:00Z"}};
}

Json messageJSON(const std::string& id, const std::string& sender, const std::string& content,
                 const std::string& threadId) {
    return Json{{"id", id},          {"threadId", threadId},
                {"senderType", sender}, {"content", content},
                {"createdAt", "2024-05-01T10:00:00Z"}, {"updatedAt", "2024-05-01T10:00:00Z"}};
}

Json threadJSON(const std::string& id, const std::string& type, const std::string& updatedAt) {
    return Json{{"id", id},
                {"type", type},
                {"participants", Json::array()},
                {"unreadCount", 0},
                {"createdAt", "2024-04-01T10:00:00Z"},
                {"updatedAt", updatedAt}};
}

Json messagesPage(const std::string& threadId, const Json& messages) {
    return Json{{"threadId", threadId}, {"messages", messages}, {"participants", Json::array()}, {"hasMore", false}};
}

Json traitJSON(const std::string& id, double value) {
    return Json{{"id", id}, {"userId", "user-1"}, {"traitId", "t-" + id}, {"value", value},
                {"trait", {{"id", "t-" + id}, {"name", "Trait " + id}}}};
}

Json memoryJSON(const std::string& id) {
    return Json{{"id", id}, {"userId", "user-1"}, {"value", "Memory " + id}, {"source", "CHAT"}};
}

Json summaryJSON(const std::string& provider, const std::string& status) {
    return Json{{"id", "c-" + provider}, {"userId", "user-1"}, {"provider", provider}, {"status", status},
                {"createdAt", "2024-01-01T00:00:00Z"}, {"updatedAt", "2024-01-02T00:00:00Z"}};
}

Json detailJSON(const std::string& provider) {
    Json detail = summaryJSON(provider, "CONNECTED");
    detail["data"] = Json{{"provider", provider}, {"data", {{"items", Json::array({1, 2})}}}};
    return detail;
}

AccountHTTPSettings trustingSettings() {
    AccountHTTPSettings settings;
    settings.certificateAuthorityFile = TestCertificate::shared().certificateFile;
    // Generous: no test waits for these, and a loaded machine must not turn answers into time-outs.
    settings.connectTimeout = std::chrono::milliseconds(30000);
    settings.idleTimeout = std::chrono::seconds(30);
    return settings;
}

ClientUnderTest makeClient(const std::string& baseURL, AccountHTTPSettings settings) {
    ClientUnderTest made;
    made.client = std::make_unique<VelmoraAPIClient>(baseURL, made.tokens,
                                                     std::make_shared<AccountHTTPSession>(std::move(settings)));
    return made;
}

SignedIn::SignedIn(LocalHTTPSServer::Handler handler) : server(std::move(handler)), made(makeClient(server.baseURL())) {
    made.tokens->put("access", "refresh", std::chrono::hours(1));
}

void expectAPIError(const std::function<void()>& call, APIClientError::Kind kind, const std::string& message,
                    int status) {
    try {
        call();
        ADD_FAILURE() << "expected APIClientError: " << message;
    } catch (const APIClientError& error) {
        EXPECT_EQ(error.kind(), kind) << error.what();
        EXPECT_EQ(std::string(error.what()), message);
        EXPECT_EQ(error.statusCode(), status) << error.what();
    }
}

}  // namespace velmora::account::test
