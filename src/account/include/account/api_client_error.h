#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace velmora::account {

// Failures of the account server client. what() is the sentence shown to the user.
class APIClientError final : public std::runtime_error {
public:
    enum class Kind { requestFailed, responseDecodingFailed, authenticationRequired, invalidResponse, localGemmaUnavailable };

    // what() is the message itself; the status is not part of it.
    static APIClientError requestFailed(int statusCode, const std::string& message);
    static APIClientError responseDecodingFailed(const std::string& message);
    static APIClientError authenticationRequired();  // "Authentication required."
    static APIClientError invalidResponse();         // "The server returned an invalid response."
    static APIClientError localGemmaUnavailable();   // "The local model runtime is not ready in this build yet."

    Kind kind() const noexcept { return kind_; }
    // The HTTP status of requestFailed; 0 for the other kinds.
    int statusCode() const noexcept { return statusCode_; }

    // The server refused the session: no tokens, or 401/403. Stored tokens are no longer
    // worth keeping after this; after any other failure they may still be good.
    bool isAuthenticationRefusal() const noexcept;

private:
    APIClientError(Kind kind, int statusCode, const std::string& message);
    Kind kind_;
    int statusCode_;
};

// The exchange with the server did not complete: no connection, a time-out, a failed secure
// connection or a cancelled request. The server has said nothing about the session.
class AccountTransportError final : public std::runtime_error {
public:
    enum class Kind { cannotFindHost, cannotConnect, timedOut, secureConnectionFailed, connectionLost, cancelled, other };

    AccountTransportError(Kind kind, int curlCode, const std::string& message, std::string detail = {});
    static AccountTransportError cancelled();  // "The request was cancelled."
    // The failure of a libcurl transfer: what() is the sentence for its kind, and the library's
    // own text (which names hosts, byte counts and certificate details) is kept for the log.
    static AccountTransportError fromCurl(int curlCode, const std::string& libraryText);

    Kind kind() const noexcept { return kind_; }
    int curlCode() const noexcept { return curlCode_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    Kind kind_;
    int curlCode_;
    std::string detail_;
};

// The configured account server address is not an absolute https address.
class AccountServerAddressError final : public std::invalid_argument {
public:
    AccountServerAddressError();  // "The account server address must be an https address."
};

// Classifies any failure of the client's operations.
bool isAuthenticationRefusal(const std::exception& error) noexcept;
// A transport failure other than a cancellation: the network or the server is unreachable.
bool isNetworkFailure(const std::exception& error) noexcept;

}  // namespace velmora::account
