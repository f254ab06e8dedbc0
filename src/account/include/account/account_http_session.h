#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <sys/socket.h>
#include <string>
#include <utility>
#include <vector>

#include "platform/trusted_certificates.h"

namespace velmora::account {

// The account server's answers: the largest honest ones (a page of memories, a thread's
// messages) are well under a few megabytes.
inline constexpr std::chrono::milliseconds kAccountExchangeLimit{std::chrono::minutes(5)};

struct AccountHTTPSettings {
    // Larger answers are refused before they are decoded.
    std::size_t maximumResponseBytes = 16 * 1024 * 1024;
    // Connecting (TCP and TLS) may take this long; once connected, a request fails when no
    // byte moves for idleTimeout, so a large answer that keeps arriving is never cut.
    std::chrono::milliseconds connectTimeout{60'000};
    std::chrono::seconds idleTimeout{60};
    // The whole exchange ends by then however steadily bytes arrive, so a server that trickles
    // an answer cannot hold a request open for hours. The default carries an account answer of
    // a few megabytes over a slow line.
    std::chrono::milliseconds totalTimeout{kAccountExchangeLimit};
    // For addresses that other users chose: connect only to public internet addresses, so a
    // name that resolves into this machine or its local network is refused. Proxies are
    // then not used, since the address checked must be the one connected to.
    bool publicAddressesOnly = false;
    // The certificates trusted instead of the system's authorities (SSL_CERT_FILE, for a
    // server behind a private certificate authority; tests set their own).
    std::optional<std::filesystem::path> certificateAuthorityFile{platform::environmentCertificateAuthorityFile()};
    // Tests only: "host:port:address" entries that pin a name to an address.
    std::vector<std::string> testResolve;
};

// What an answer says of itself before its body.
struct HTTPHead {
    long status = 0;
    std::optional<std::string> contentType;     // as sent
    std::optional<std::uint64_t> declaredLength;  // Content-Length, when given
};

struct HTTPRequest {
    std::string url;
    std::string method;  // "GET", "POST" or "PUT"
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    // When set, the final answer's head is shown to it before the body is read; false stops
    // the exchange there and send returns the head with headRefused set. A refused head is told
    // so even when its announced length passes the size cap.
    std::function<bool(const HTTPHead&)> acceptHead;
};

struct HTTPResponse {
    long status = 0;
    std::string body;
    std::optional<std::string> contentType;
    bool headRefused = false;
};

// Whether an IPv4 or IPv6 socket address lies on the public internet: not loopback,
// private, shared (carrier-grade NAT), link-local, unique-local, multicast, reserved or
// unspecified.
bool isPublicAddress(const sockaddr& address);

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
