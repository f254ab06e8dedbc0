#include <utility>

#include "account/velmora_api_client.h"
#include "answer_decoding.h"

namespace velmora::account {

void VelmoraAPIClient::sendPhoneCode(const std::string& phone, std::stop_token stop) {
    const auto response = send({"/user/signup", "POST", records::Json{{"phone", phone}}, false}, stop);
    // Any object is success: a false "success" has already failed in the core.
    detail::decodeAnswer(response, [](const records::Json& json) {
        const records::ObjectReader status(json, "");
        return std::pair(status.optionalBoolean("success"), status.optionalString("message"));
    });
}

records::VelmoraUser VelmoraAPIClient::verifyPhoneCode(const std::string& phone, const std::string& code,
                                                       std::stop_token stop) {
    const records::Json body{
        {"phone", phone}, {"code", code}, {"acceptedPrivacyPolicy", true}, {"acceptedAiDataPolicy", true}};
    const auto response = send({"/user/verify", "POST", body, false}, stop);
    auto envelope = detail::decodeAnswer(response, &records::AuthEnvelope::fromJSON);
    tokenStore_->saveTokens(records::StoredTokenPair::received(envelope.data.tokens, records::currentDate()));
    return std::move(envelope.data.user);
}

records::UserProfile VelmoraAPIClient::updateProfile(const records::LocalVelmoraSignupProfile& profile,
                                                     std::stop_token stop) {
    const auto response = send({"/user/profile", "PUT", profile.toJSON(), true}, stop);
    return detail::decodeEnvelopeData(response, &records::UserProfile::fromJSON);
}

void VelmoraAPIClient::signOut(std::stop_token stop) {
    Request request{"/user/signout", "POST", std::nullopt, true};
    request.emptyBodyIsPayload = true;
    const auto response = send(request, stop);
    // A body, when there is one, must at least be JSON; its content is not read.
    if (!response.body.empty()) detail::decodeAnswer(response, [](const records::Json&) { return 0; });
}

records::VelmoraUser VelmoraAPIClient::getCurrentUser(std::stop_token stop) {
    return detail::decodeEnvelopeData(send({"/user/me", "GET", std::nullopt, true}, stop), &records::VelmoraUser::fromJSON);
}

}  // namespace velmora::account
