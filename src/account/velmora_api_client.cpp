#include "account/velmora_api_client.h"

#include <curl/curl.h>

#include <memory>

#include "account/response_messages.h"

namespace velmora::account {

namespace {

struct URLDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::unique_ptr<CURLU, URLDeleter> parsedURL(const std::string& text) {
    std::unique_ptr<CURLU, URLDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
    const std::unique_ptr<char, TextDeleter> owned(raw);
    return std::string(raw);
}

}  // namespace

VelmoraAPIClient::VelmoraAPIClient(std::string_view baseURL, std::shared_ptr<storage::TokenStore> tokenStore,
                                   std::shared_ptr<const AccountHTTPSession> session)
    : baseURL_(baseURL), tokenStore_(std::move(tokenStore)), session_(std::move(session)) {
    // Tokens, codes and personal data travel on this address: plain http is refused.
    const auto url = parsedURL(baseURL_);
    if (!url || part(url.get(), CURLUPART_SCHEME) != "https" || !part(url.get(), CURLUPART_HOST)) {
        throw AccountServerAddressError();
    }
}

std::string VelmoraAPIClient::url(const std::string& path) const {
    // Reference resolution: an absolute path replaces the base's path and keeps its origin.
    auto url = parsedURL(baseURL_);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, path.c_str(), 0) != CURLUE_OK) {
        throw APIClientError::invalidResponse();
    }
    auto resolved = part(url.get(), CURLUPART_URL);
    if (!resolved) throw APIClientError::invalidResponse();
    return *resolved;
}

VelmoraAPIClient::AcceptedResponse VelmoraAPIClient::send(const Request& request, std::stop_token stop) {
    HTTPRequest http;
    http.url = url(request.path);
    http.method = request.method;
    http.headers = {{"Accept", "application/json"}, {"X-Velmora-Platform", "macos"}, {"X-Velmora-Is-Native", "true"}};
    std::string accessToken;
    if (request.auth) {
        accessToken = validAccessToken(stop);
        http.headers.emplace_back("Authorization", "Bearer " + accessToken);
    }
    if (request.body) {
        http.body = request.body->dump();
        http.headers.emplace_back("Content-Type", "application/json");
    }

    const HTTPResponse response = session_->send(http, stop);
    if (response.status == 401 && request.auth && request.allowRefreshRetry) {
        return retryAfterRefresh(request, accessToken, response, stop);
    }
    if (response.status < 200 || response.status > 299) {
        const auto message = response_messages::errorMessage(response.body);
        throw APIClientError::requestFailed(
            static_cast<int>(response.status),
            message ? *message : "Request failed with status " + std::to_string(response.status) + ".");
    }
    if (request.emptyBodyIsPayload && response.body.empty()) return {response.status, {}};
    if (const auto failure = response_messages::applicationFailureMessage(response.body)) {
        throw APIClientError::requestFailed(static_cast<int>(response.status), *failure);
    }
    return {response.status, response.body};
}

VelmoraAPIClient::AcceptedResponse VelmoraAPIClient::retryAfterRefresh(const Request& request,
                                                                       const std::string& rejectedAccessToken,
                                                                       const HTTPResponse& rejected,
                                                                       std::stop_token stop) {
    {
        const std::lock_guard lock(refreshMutex_);
        const auto stored = tokenStore_->loadTokens();
        if (!stored) {
            const auto message = response_messages::errorMessage(rejected.body);
            throw APIClientError::requestFailed(401, message ? *message : "Request failed with status 401.");
        }
        // When another request has already replaced the rejected token, its pair is used
        // as it is: a rotating refresh token must not be spent twice.
        if (stored->accessToken == rejectedAccessToken) refreshLocked(stored->refreshToken, stop);
    }
    Request again = request;
    again.allowRefreshRetry = false;
    return send(again, stop);
}

}  // namespace velmora::account
