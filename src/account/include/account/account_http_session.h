#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace velmora::account {

struct AccountHTTPSettings {
    // Larger answers are refused before they are decoded.
    std::size_t maximumResponseBytes = 16 * 1024 * 1024;
    // Connecting (TCP and TLS) may take this long; once connected, a request fails when no
    // byte moves for idleTimeout, so a large answer that keeps arriving is never cut.
    std::chrono::milliseconds connectTimeout{60'000};
    std::chrono::seconds idleTimeout{60};
    // Tests only: trust exactly this certificate file instead of the system's authorities.
    std::optional<std::filesystem::path> testCertificateAuthorityFile;
};

struct HTTPRequest {
    std::string url;
    std::string method;  // "GET", "POST" or "PUT"
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
};

struct HTTPResponse {
    long status = 0;
    std::string body;
};

// Carries the account client's requests over HTTPS. Safe to share between threads; each
// request uses its own connection handle.
class AccountHTTPSession final {
public:
    explicit AccountHTTPSession(AccountHTTPSettings settings = {});

    const AccountHTTPSettings& settings() const { return settings_; }

    // Sends one request: https only, certificates verified, redirects not followed (a 3xx
    // comes back as such), proxies never used for the loopback address. Throws
    // AccountTransportError when the exchange fails or stop is requested, and
    // APIClientError::invalidResponse for an answer over the size cap or without a status.
    HTTPResponse send(const HTTPRequest& request, std::stop_token stop = {}) const;

private:
    AccountHTTPSettings settings_;
};

}  // namespace velmora::account
