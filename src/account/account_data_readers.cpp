#include <algorithm>

#include "account/velmora_api_client.h"
#include "answer_decoding.h"
#include "concurrent_tasks.h"
#include "records/enum_coding.h"

namespace velmora::account {

namespace {

std::vector<records::VelmoraTrait> readTraits(const records::Json& value, std::string_view path) {
    return records::readList(value, path, &records::VelmoraTrait::fromJSON);
}

std::vector<records::VelmoraMemory> readMemoryList(const records::Json& value, std::string_view path) {
    return records::ObjectReader(value, std::string(path)).list("memories", &records::VelmoraMemory::fromJSON);
}

std::vector<records::ConnectionSummary> readSummaries(const records::Json& value, std::string_view path) {
    return records::readList(value, path, &records::ConnectionSummary::fromJSON);
}

}  // namespace

std::vector<records::VelmoraTrait> VelmoraAPIClient::getTraits(std::optional<int> limit, std::stop_token stop) {
    auto traits = detail::decodeEnvelopeData(send({"/user/traits", "GET", std::nullopt, true}, stop), &readTraits);
    std::stable_sort(traits.begin(), traits.end(), [](const auto& a, const auto& b) { return a.value > b.value; });
    if (limit) traits.resize(std::min(traits.size(), static_cast<std::size_t>(std::max(*limit, 0))));
    return traits;
}

std::vector<records::VelmoraTrait> VelmoraAPIClient::getTraitsForSnapshot(std::stop_token stop) {
    try {
        return getTraits(std::nullopt, stop);
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<records::VelmoraMemory> VelmoraAPIClient::getMemories(int limit, std::stop_token stop) {
    const std::string path = "/chat/memories?page=1&limit=" + std::to_string(std::max(limit, 1));
    return detail::decodeEnvelopeData(send({path, "GET", std::nullopt, true}, stop), &readMemoryList);
}

std::optional<records::ConnectionDetail> VelmoraAPIClient::getConnectionDetail(records::ConnectionProvider provider,
                                                                               std::stop_token stop) {
    const std::string path = "/data-connections/" + std::string(records::rawValue(provider));
    const auto response = send({path, "GET", std::nullopt, true}, stop);
    return detail::decodeAnswer(response, [](const records::Json& json) {
        return records::readEnvelopeOfOptional(json, &records::ConnectionDetail::fromJSON).data;
    });
}

std::vector<records::ConnectionDetail> VelmoraAPIClient::getConnectedConnectionDetails(std::stop_token stop) {
    const auto summaries =
        detail::decodeEnvelopeData(send({"/data-connections", "GET", std::nullopt, true}, stop), &readSummaries);
    std::vector<std::function<std::optional<records::ConnectionDetail>(std::stop_token)>> requests;
    for (const auto& summary : summaries) {
        if (summary.status != records::ConnectionStatus::connected) continue;
        requests.emplace_back([this, provider = summary.provider](std::stop_token token) {
            return getConnectionDetail(provider, token);
        });
    }
    std::vector<records::ConnectionDetail> details;
    for (auto& detail : detail::runAllInFinishOrder(requests, stop)) {
        if (detail) details.push_back(std::move(*detail));
    }
    std::stable_sort(details.begin(), details.end(), [](const auto& a, const auto& b) {
        return records::rawValue(a.summary.provider) < records::rawValue(b.summary.provider);
    });
    return details;
}

}  // namespace velmora::account
