#include "account/api_client_error.h"

#include <curl/curl.h>

namespace velmora::account {

APIClientError::APIClientError(Kind kind, int statusCode, const std::string& message)
    : std::runtime_error(message), kind_(kind), statusCode_(statusCode) {}

APIClientError APIClientError::requestFailed(int statusCode, const std::string& message) {
    return APIClientError(Kind::requestFailed, statusCode, message);
}

APIClientError APIClientError::responseDecodingFailed(const std::string& message) {
    return APIClientError(Kind::responseDecodingFailed, 0, message);
}

APIClientError APIClientError::authenticationRequired() {
    return APIClientError(Kind::authenticationRequired, 0, "Authentication required.");
}

APIClientError APIClientError::invalidResponse() {
    return APIClientError(Kind::invalidResponse, 0, "The server returned an invalid response.");
}

APIClientError APIClientError::localGemmaUnavailable() {
    return APIClientError(Kind::localGemmaUnavailable, 0, "The local model runtime is not ready in this build yet.");
}

bool APIClientError::isAuthenticationRefusal() const noexcept {
    return kind_ == Kind::authenticationRequired ||
           (kind_ == Kind::requestFailed && (statusCode_ == 401 || statusCode_ == 403));
}

AccountTransportError::AccountTransportError(Kind kind, int curlCode, const std::string& message, std::string detail)
    : std::runtime_error(message), kind_(kind), curlCode_(curlCode), detail_(std::move(detail)) {}

AccountTransportError AccountTransportError::fromCurl(int curlCode, const std::string& libraryText) {
    const auto make = [&](Kind kind, const char* sentence) {
        return AccountTransportError(kind, curlCode, sentence, libraryText);
    };
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return make(Kind::cannotFindHost, "A server with the specified hostname could not be found.");
        case CURLE_COULDNT_CONNECT:
            return make(Kind::cannotConnect, "Could not connect to the server.");
        case CURLE_OPERATION_TIMEDOUT:
            return make(Kind::timedOut, "The request timed out.");
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return make(Kind::secureConnectionFailed,
                        "An SSL error has occurred and a secure connection to the server cannot be made.");
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return make(Kind::connectionLost, "The network connection was lost.");
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_FILESIZE_EXCEEDED:
            return make(Kind::other, "The server returned an invalid response.");
        default:
            return make(Kind::other, "The network request could not be completed.");
    }
}

AccountTransportError AccountTransportError::cancelled() {
    return AccountTransportError(Kind::cancelled, 0, "The request was cancelled.");
}

AccountServerAddressError::AccountServerAddressError()
    : std::invalid_argument("The account server address must be an https address.") {}

bool isAuthenticationRefusal(const std::exception& error) noexcept {
    const auto* apiError = dynamic_cast<const APIClientError*>(&error);
    return apiError && apiError->isAuthenticationRefusal();
}

bool isNetworkFailure(const std::exception& error) noexcept {
    const auto* transport = dynamic_cast<const AccountTransportError*>(&error);
    return transport && transport->kind() != AccountTransportError::Kind::cancelled;
}

}  // namespace velmora::account
