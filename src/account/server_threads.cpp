#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "account/velmora_api_client.h"
#include "answer_decoding.h"
#include "records/enum_coding.h"

namespace velmora::account {

namespace {

// An id from the server becomes exactly one path segment; "." and ".." would climb.
std::string pathSegment(const std::string& id) {
    if (id.empty() || id == "." || id == "..") throw APIClientError::invalidResponse();
    const std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, id.data(), static_cast<int>(id.size())), &curl_free);
    if (!escaped) throw APIClientError::invalidResponse();
    return escaped.get();
}

bool isUserIDCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::vector<records::ThreadListItem> VelmoraAPIClient::getThreads(records::ThreadType type, int limit,
                                                                  std::stop_token stop) {
    const std::string path = "/chat/threads?page=1&limit=" + std::to_string(std::max(limit, 1)) +
                             "&type=" + std::string(records::rawValue(type));
    const auto response = send({path, "GET", std::nullopt, true}, stop);
    return detail::decodeEnvelopeData(response, &records::ThreadListPayload::fromJSON).threads;
}

records::ThreadMessagesPayload VelmoraAPIClient::getThreadMessages(const std::string& threadId, int limit,
                                                                   std::stop_token stop) {
    const std::string path =
        "/chat/threads/" + pathSegment(threadId) + "/messages?limit=" + std::to_string(std::max(limit, 1));
    const auto response = send({path, "GET", std::nullopt, true}, stop);
    return detail::decodeEnvelopeData(response, &records::ThreadMessagesPayload::fromJSON);
}

records::SendThreadMessagePayload VelmoraAPIClient::sendThreadMessage(const std::string& threadId,
                                                                      const std::string& content,
                                                                      std::stop_token stop) {
    const std::string path = "/chat/threads/" + pathSegment(threadId) + "/messages";
    const auto response = send({path, "POST", records::Json{{"content", content}}, true}, stop);
    return detail::decodeEnvelopeData(response, &records::SendThreadMessagePayload::fromJSON);
}

std::optional<RecentSoloThread> VelmoraAPIClient::getRecentSoloThread(int limit, std::stop_token stop) {
    auto threads = getThreads(records::ThreadType::solo, 1, stop);
    if (threads.empty()) return std::nullopt;
    RecentSoloThread solo;
    solo.thread = std::move(threads.front());
    solo.messages = getThreadMessages(solo.thread.id, limit, stop).messages;
    solo.recap = RecentSoloThread::recapOf(solo.messages);
    return solo;
}

records::VelmoraPersonProfile VelmoraAPIClient::getPersonProfileByUserID(const std::string& userID,
                                                                         std::stop_token stop) {
    if (userID.empty() || userID.size() > 160 || !std::all_of(userID.begin(), userID.end(), isUserIDCharacter)) {
        throw APIClientError::invalidResponse();
    }
    const auto response = send({"/user/" + userID + "/profile", "GET", std::nullopt, true}, stop);
    auto profile = detail::decodeEnvelopeData(response, &records::VelmoraPersonProfile::fromJSON);
    if (profile.id != userID) throw APIClientError::invalidResponse();
    return profile;
}

std::string VelmoraAPIClient::sharedLinkHint() {
    return "Paste a shared Velmora profile link, such as https://" +
           std::string(records::VelmoraPersonProfile::kPublicWebDomain) + "/public-profile/name-code.";
}

records::VelmoraPersonProfile VelmoraAPIClient::getPersonProfileBySharedLink(std::string_view sharedLink,
                                                                             std::stop_token stop) {
    const auto slug = records::VelmoraPersonProfile::publicProfileSlug(sharedLink);
    if (!slug) throw APIClientError::requestFailed(400, sharedLinkHint());
    const auto response = send({"/user/public-profile/" + *slug, "GET", std::nullopt, true}, stop);
    return detail::decodeEnvelopeData(response, &records::VelmoraPersonProfile::fromJSON);
}

}  // namespace velmora::account
