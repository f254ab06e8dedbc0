#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "models/model_hub_settings.h"

namespace velmora::models::detail {

struct HubRequest {
    std::string url;
    bool head = false;
    std::optional<std::string> bearerToken;  // sent only while the request is on the hub's origin
    std::optional<std::string> range;        // "bytes=..." value
    std::string accept;
    std::chrono::seconds timeout{60};
    std::size_t maximumBodyBytes = 1u << 20;  // of a collected body
};

struct HubResponse {
    long status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;                            // collected bodies only
    std::string url;                             // the address that gave this answer
    bool authenticated = false;                  // the token went with the last request

    std::optional<std::string> header(const std::string& name) const;
};

// A success body is handed to the sink piece by piece, with the answer's status and headers,
// instead of being collected; the sink returns false to stop the transfer.
using BodySink = std::function<bool(const HubResponse&, std::string_view)>;

// HTTPS requests to the model hub: redirects are followed only to HTTPS addresses on the hub's
// host or its file hosts, the token never leaves the hub's origin (scheme, host and port), collected bodies are capped,
// and a stop request ends any stage. Throws ModelWorkCancelled and ModelHubTransportError;
// every HTTP status is returned.
class HubConnection {
public:
    explicit HubConnection(ModelHubSettings settings);

    const ModelHubSettings& settings() const { return settings_; }
    std::string hubHost() const { return hubHost_; }

    HubResponse send(const HubRequest& request, std::stop_token stop, const BodySink* sink = nullptr) const;

    // Host of an absolute https address, lower-cased; empty when it is not one.
    static std::string httpsHost(const std::string& url);
    // "https://<host>:<port>" of an absolute https address, the port spelled out; empty when it is not one.
    static std::string httpsOrigin(const std::string& url);

private:
    HubResponse sendOnce(const HubRequest& request, const std::string& url, bool withToken, std::stop_token stop,
                         const BodySink* sink, std::string& redirect) const;
    bool mayFollowTo(const std::string& url) const;

    ModelHubSettings settings_;
    std::string hubHost_;
    std::string hubOrigin_;
};

}  // namespace velmora::models::detail
