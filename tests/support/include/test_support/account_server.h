#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "test_support/local_https_server.h"

namespace velmora::test {

// A local HTTPS account server holding one complete account: sign-in and token refresh, the
// user with a profile, traits, memories, a connected app with data, threads with messages and
// a solo thread. The requests only the vault's payload makes (all threads, 120 memories) can
// be held until released, to see a sync under way, or refused.
class AccountServer {
public:
    // Texts of the account that a test finds again in the vault.
    static constexpr const char* kUserID = "user-1";
    static constexpr const char* kDisplayName = "Ann Lee";
    static constexpr const char* kMemory = "Swims at the harbour lido every Sunday";
    static constexpr const char* kThreadMessage = "Remind me to call Maren about the ferry";

    AccountServer();
    ~AccountServer();

    std::string baseURL() const { return server_->baseURL(); }
    // Requests whose target starts with prefix.
    int count(const std::string& prefix) const { return static_cast<int>(server_->requestsTo(prefix).size()); }
    // How many times the vault's payload was asked for.
    int vaultFetches() const { return count("/chat/threads?page=1&limit=40&type=ALL"); }

    void holdVaultFetch();
    void releaseVaultFetch();
    // Whether a held vault request is waiting.
    bool vaultFetchWaiting() const { return waiting_ > 0; }
    // Status of the vault's own requests: not 200 fails the whole payload.
    std::atomic<int> vaultStatus{200};

private:
    Reply answer(const RecordedRequest& request);

    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::atomic<int> waiting_{0};
    std::unique_ptr<LocalHTTPSServer> server_;
};

}  // namespace velmora::test
