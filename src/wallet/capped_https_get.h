#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "account/account_http_session.h"

namespace velmora::wallet {

// The answer of one GET whose body was capped while it arrived.
struct CappedResponse {
    long status = 0;
    std::string body;
    bool tooLarge = false;  // more than the cap arrived; body is then empty
};

// A session of the account client's HTTPS transport (https only, redirects not followed,
// no cookies, no cache) whose cap sits one byte above maximumBytes, so an answer of
// exactly maximumBytes is kept and a larger one is told apart. Connecting and silence are
// limited to 10 seconds; the whole exchange to wholeExchange, so a server that trickles
// bytes cannot hold a read open until the cap.
std::shared_ptr<const account::AccountHTTPSession> makeCappedSession(
    std::size_t maximumBytes, std::optional<std::filesystem::path> testCertificateAuthorityFile,
    std::chrono::milliseconds wholeExchange);

// One GET with the single header "Accept: application/json". An answer other than 200 comes
// back with its status and no body, unread. Transport failures are thrown as
// account::AccountTransportError.
CappedResponse cappedGet(const account::AccountHTTPSession& session, std::size_t maximumBytes,
                         const std::string& url, std::stop_token stop);

}  // namespace velmora::wallet
