#include "account/api_client_error.h"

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

AccountTransportError::AccountTransportError(Kind kind, int curlCode, const std::string& message)
    : std::runtime_error(message), kind_(kind), curlCode_(curlCode) {}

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
