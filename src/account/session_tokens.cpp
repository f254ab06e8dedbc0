#include <chrono>

#include "account/velmora_api_client.h"
#include "answer_decoding.h"

namespace velmora::account {

namespace {

bool isDue(const records::StoredTokenPair& pair) {
    return records::currentDate() >= pair.expiresAt - std::chrono::seconds(60);
}

}  // namespace

std::optional<records::StoredTokenPair> VelmoraAPIClient::refreshIfNeeded(std::stop_token stop) {
    auto stored = tokenStore_->loadTokens();
    if (!stored || !isDue(*stored)) return stored;
    const std::lock_guard lock(refreshMutex_);
    // Another caller may have refreshed while this one waited.
    stored = tokenStore_->loadTokens();
    if (!stored || !isDue(*stored)) return stored;
    return refreshLocked(stored->refreshToken, stop);
}

std::string VelmoraAPIClient::validAccessToken(std::stop_token stop) {
    const auto pair = refreshIfNeeded(stop);
    if (!pair) throw APIClientError::authenticationRequired();
    return pair->accessToken;
}

records::StoredTokenPair VelmoraAPIClient::refreshLocked(const std::string& refreshToken, std::stop_token stop) {
    Request request{"/user/refresh", "POST", records::Json{{"refreshToken", refreshToken}}, false};
    const auto response = send(request, stop);
    const auto tokens = detail::decodeEnvelopeData(response, &records::TokenPair::fromJSON);
    const auto pair = records::StoredTokenPair::received(tokens, records::currentDate());
    tokenStore_->saveTokens(pair);
    return pair;
}

}  // namespace velmora::account
