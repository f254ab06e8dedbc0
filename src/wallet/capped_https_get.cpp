#include "capped_https_get.h"

#include "account/api_client_error.h"

namespace velmora::wallet {

std::shared_ptr<const account::AccountHTTPSession> makeCappedSession(
    std::size_t maximumBytes, std::optional<std::filesystem::path> testCertificateAuthorityFile,
    std::chrono::milliseconds wholeExchange) {
    account::AccountHTTPSettings settings;
    settings.maximumResponseBytes = maximumBytes + 1;
    settings.connectTimeout = std::chrono::seconds(10);
    settings.idleTimeout = std::chrono::seconds(10);
    settings.totalTimeout = wholeExchange;
    if (testCertificateAuthorityFile) settings.certificateAuthorityFile = std::move(testCertificateAuthorityFile);
    return std::make_shared<const account::AccountHTTPSession>(std::move(settings));
}

CappedResponse cappedGet(const account::AccountHTTPSession& session, std::size_t maximumBytes,
                         const std::string& url, std::stop_token stop) {
    // Only a 200's body is read: any other answer is told by its status, however long its page.
    account::HTTPRequest request{url, "GET", {{"Accept", "application/json"}}, std::nullopt,
                                 [](const account::HTTPHead& head) { return head.status == 200; }};
    CappedResponse out;
    try {
        auto response = session.send(request, stop);
        out.status = response.status;
        if (response.headRefused) return out;
        if (response.body.size() > maximumBytes) {
            out.tooLarge = true;
        } else {
            out.body = std::move(response.body);
        }
    } catch (const account::APIClientError&) {
        // The session refuses only an answer past its cap this way: over https every
        // answer that arrives has a status line.
        out.tooLarge = true;
    }
    return out;
}

}  // namespace velmora::wallet
