#include "models/model_hub_settings.h"

#include <cstdlib>

#include "hub_connection.h"

namespace velmora::models {

std::string ModelHubSettings::hubBaseURLFrom(const char* endpoint) {
    if (!endpoint) return std::string(inference::kModelHubBaseURL);
    std::string base(endpoint);
    while (base.ends_with('/')) base.pop_back();
    if (detail::HubConnection::httpsHost(base).empty()) return std::string(inference::kModelHubBaseURL);
    return base;
}

std::string ModelHubSettings::environmentHubBaseURL() { return hubBaseURLFrom(std::getenv("HF_ENDPOINT")); }

std::string ModelHubSettings::rebasedOnHub(const std::string& url, const std::string& hubBaseURL) {
    const std::string builtIn(inference::kModelHubBaseURL);
    if (hubBaseURL == builtIn || !url.starts_with(builtIn)) return url;
    const std::string rest = url.substr(builtIn.size());
    // Only the built-in origin itself, not a longer host name that starts like it.
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return url;
    return hubBaseURL + rest;
}

}  // namespace velmora::models
