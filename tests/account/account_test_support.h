#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "account/velmora_api_client.h"
#include "test_support/local_https_server.h"
#include "records/json_coding.h"
#include "storage/keychain_token_store.h"

namespace velmora::account::test {

using velmora::test::LocalHTTPSServer;
using velmora::test::RecordedRequest;
using velmora::test::Reply;
using velmora::test::TestCertificate;

using records::Json;

// A token store in memory that counts saves and can be told to fail.
class MemoryTokenStore final : public storage::TokenStore {
public:
    std::optional<records::StoredTokenPair> loadTokens() override;
    void saveTokens(const records::StoredTokenPair& tokens) override;
    void clearTokens() override;

    void put(const std::string& access, const std::string& refresh, std::chrono::seconds expiresFromNow);
    std::optional<records::StoredTokenPair> stored() const;
    int saveCount() const { return saves_; }
    std::atomic<bool> failLoad{false};
    std::atomic<bool> failSave{false};

private:
    mutable std::mutex mutex_;
    std::optional<records::StoredTokenPair> tokens_;
    std::atomic<int> saves_{0};
};

// Answers "<METHOD> <target>" exactly from the table; anything else is a 404.
LocalHTTPSServer::Handler routes(std::map<std::string, Reply> table);

std::string envelope(const Json& data);
Reply ok(const Json& data);  // 200 with {"success": true, "data": data}
Reply tokenReply(const std::string& access, const std::string& refresh, std::int64_t expiresIn = 900);

Json userJSON(const std::string& id = "user-1");
Json messageJSON(const std::string& id, const std::string& sender, const std::string& content,
                 const std::string& threadId = "thread-1");
Json threadJSON(const std::string& id, const std::string& type, const std::string& updatedAt = "2024-05-01T10:00:00Z");
Json messagesPage(const std::string& threadId, const Json& messages);
Json traitJSON(const std::string& id, double value);
Json memoryJSON(const std::string& id);
Json summaryJSON(const std::string& provider, const std::string& status);
Json detailJSON(const std::string& provider);

// A client of server with the test certificate trusted.
struct ClientUnderTest {
    std::shared_ptr<MemoryTokenStore> tokens = std::make_shared<MemoryTokenStore>();
    std::unique_ptr<VelmoraAPIClient> client;
};
AccountHTTPSettings trustingSettings();
ClientUnderTest makeClient(const std::string& baseURL, AccountHTTPSettings settings = trustingSettings());

// A server and a client whose session is valid for an hour.
struct SignedIn {
    LocalHTTPSServer server;
    ClientUnderTest made;
    explicit SignedIn(LocalHTTPSServer::Handler handler);
    VelmoraAPIClient& client() { return *made.client; }
};

// Runs call and checks that it fails with the given APIClientError.
void expectAPIError(const std::function<void()>& call, APIClientError::Kind kind, const std::string& message,
                    int status = 0);

}  // namespace velmora::account::test
