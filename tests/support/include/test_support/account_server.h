#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "test_support/local_https_server.h"

namespace velmora::test {

// A local HTTPS account server holding complete accounts: sign-in and token refresh, the user
// with a profile, traits, memories, a connected app with data, threads with messages and a solo
// thread. The requests only the vault's payload makes (all threads, 120 memories) can be held
// until released, to see a sync under way, or refused.
//
// The first account is the one every session reaches unless it signed in with the second
// account's phone number (kSecondPhone), whose tokens then lead to the second account.
class AccountServer {
public:
    // Texts of the first account that a test finds again in the vault.
    static constexpr const char* kUserID = "user-1";
    static constexpr const char* kDisplayName = "Ann Lee";
    static constexpr const char* kMemory = "Swims at the harbour lido every Sunday";
    static constexpr const char* kThreadMessage = "Remind me to call Maren about the ferry";
    // The second account, with texts of its own.
    static constexpr const char* kSecondPhone = "+15557654321";
    static constexpr const char* kSecondUserID = "user-2";
    static constexpr const char* kSecondDisplayName = "Bea Cruz";
    static constexpr const char* kSecondMemory = "Rows on the canal before the market opens";
    static constexpr const char* kSecondThreadMessage = "Ask Ivo about the lighthouse key";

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

    // The texts one account answers with.
    struct Account {
        const char* id;
        const char* email;
        const char* phone;
        const char* name;
        const char* occupation;
        const char* memory;
        const char* routine;
        const char* threadMessage;
        const char* plansMessage;
        const char* photoTitle;
        const char* accessToken;   // given at sign-in
        const char* refreshToken;
        const char* refreshedAccess;  // given by a refresh
        const char* refreshedRefresh;
    };
    static const Account& first();
    static const Account& second();

private:
    Reply answer(const RecordedRequest& request);
    // The account a request is for: by its session token, or by the phone number it signs in with.
    static const Account& accountOf(const RecordedRequest& request);

    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::atomic<int> waiting_{0};
    std::unique_ptr<LocalHTTPSServer> server_;
};

}  // namespace velmora::test
