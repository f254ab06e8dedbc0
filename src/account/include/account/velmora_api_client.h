#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_http_session.h"
#include "account/account_payloads.h"
#include "account/api_client_error.h"
#include "records/person_profile.h"
#include "storage/keychain_token_store.h"

namespace velmora::account {

// The HTTPS JSON client of the account server. Every operation is synchronous, may be
// called from any thread (also several at once) and fails with APIClientError,
// AccountTransportError or the token store's error.
class VelmoraAPIClient final {
public:
    // Throws AccountServerAddressError unless baseURL is an absolute https address.
    VelmoraAPIClient(std::string_view baseURL, std::shared_ptr<storage::TokenStore> tokenStore,
                     std::shared_ptr<const AccountHTTPSession> session);
    // The account server's address as configured.
    const std::string& baseURL() const { return baseURL_; }

    // Session tokens. Refreshes are shared: callers that find the pair due while another
    // caller refreshes wait for that refresh instead of spending the refresh token again.
    std::optional<records::StoredTokenPair> refreshIfNeeded(std::stop_token stop = {});

    // Sign-in and account.
    void sendPhoneCode(const std::string& phone, std::stop_token stop = {});
    // Stores the new session's tokens before it returns the user.
    records::VelmoraUser verifyPhoneCode(const std::string& phone, const std::string& code, std::stop_token stop = {});
    records::UserProfile updateProfile(const records::LocalVelmoraSignupProfile& profile, std::stop_token stop = {});
    void signOut(std::stop_token stop = {});

    // Server threads and person profiles.
    std::vector<records::ThreadListItem> getThreads(records::ThreadType type, int limit, std::stop_token stop = {});
    records::ThreadMessagesPayload getThreadMessages(const std::string& threadId, int limit, std::stop_token stop = {});
    records::SendThreadMessagePayload sendThreadMessage(const std::string& threadId, const std::string& content,
                                                        std::stop_token stop = {});
    std::optional<RecentSoloThread> getRecentSoloThread(int limit, std::stop_token stop = {});
    records::VelmoraPersonProfile getPersonProfileByUserID(const std::string& userID, std::stop_token stop = {});
    records::VelmoraPersonProfile getPersonProfileBySharedLink(std::string_view sharedLink, std::stop_token stop = {});

    // Account data.
    std::vector<records::VelmoraTrait> getTraits(std::optional<int> limit, std::stop_token stop = {});
    std::vector<records::VelmoraMemory> getMemories(int limit, std::stop_token stop = {});
    std::optional<records::ConnectionDetail> getConnectionDetail(records::ConnectionProvider provider,
                                                                 std::stop_token stop = {});
    std::vector<records::ConnectionDetail> getConnectedConnectionDetails(std::stop_token stop = {});

    // Composite loaders. The snapshot's parts other than the user degrade to empty; the
    // vault payload is all or nothing.
    AccountSnapshotSources loadSnapshot(const std::optional<records::VelmoraUser>& fallbackUser,
                                        std::stop_token stop = {});
    LocalDataVaultSyncPayload loadLocalDataVaultPayload(std::optional<int> traitLimit, int memoryLimit, int threadLimit,
                                                        int threadMessageLimit, std::stop_token stop = {});

    // The hint for a pasted text that is not a shared profile link.
    static std::string sharedLinkHint();

    // One request as the core sends it.
    struct Request {
        std::string path;
        std::string method;
        std::optional<records::Json> body;
        bool auth = true;
        bool allowRefreshRetry = true;
        bool emptyBodyIsPayload = false;  // a 2xx with no bytes is an empty answer
    };
    // A 2xx answer whose "success" flag is not false.
    struct AcceptedResponse {
        long status = 0;
        std::string body;
    };

private:
    AcceptedResponse send(const Request& request, std::stop_token stop);
    std::string url(const std::string& path) const;
    std::string validAccessToken(std::stop_token stop);
    AcceptedResponse retryAfterRefresh(const Request& request, const std::string& rejectedAccessToken,
                                       const HTTPResponse& rejected, std::stop_token stop);
    // Callers hold refreshMutex_.
    records::StoredTokenPair refreshLocked(const std::string& refreshToken, std::stop_token stop);
    records::VelmoraUser getCurrentUser(std::stop_token stop);
    std::vector<records::VelmoraTrait> getTraitsForSnapshot(std::stop_token stop);

    std::string baseURL_;
    std::shared_ptr<storage::TokenStore> tokenStore_;
    std::shared_ptr<const AccountHTTPSession> session_;
    std::mutex refreshMutex_;
};

}  // namespace velmora::account
