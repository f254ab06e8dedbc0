#include "hub_connection.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <mutex>

#include "account/api_client_error.h"
#include "models/model_hub_errors.h"

namespace velmora::models::detail {
namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct URLDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string lowercased(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

struct Transfer {
    CURL* handle = nullptr;
    HubResponse* response = nullptr;
    const BodySink* sink = nullptr;
    std::size_t maximumBodyBytes = 0;
    std::stop_token stop;
    bool oversized = false;
    bool sinkStopped = false;
    std::exception_ptr sinkError;  // carried past curl's C frames and rethrown after it
};

long currentStatus(CURL* handle) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        transfer->response->headers.clear();  // a new answer (after an interim one)
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer->response->headers[lowercased(std::string(line.substr(0, colon)))] =
            trimmed(line.substr(colon + 1));
    }
    return bytes;
}

// Only a success body goes to the sink; any other body is collected under the cap, for
// the caller to read or ignore.
std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    const long status = currentStatus(transfer->handle);
    if (transfer->sink && status >= 200 && status < 300) {
        transfer->response->status = status;
        bool keepGoing = false;
        try {
            keepGoing = (*transfer->sink)(*transfer->response, std::string_view(data, bytes));
        } catch (...) {
            transfer->sinkError = std::current_exception();
        }
        if (!keepGoing) {
            transfer->sinkStopped = true;
            return 0;
        }
        return bytes;
    }
    std::string& body = transfer->response->body;
    if (bytes > transfer->maximumBodyBytes - body.size()) {
        transfer->oversized = true;
        return 0;
    }
    body.append(data, bytes);
    return bytes;
}

int checkStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->stop.stop_requested() ? 1 : 0;
}

void setOption(CURL* handle, CURLoption option, auto value) {
    if (const CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK) {
        throw ModelHubTransportError(code, curl_easy_strerror(code));
    }
}

bool hostMatches(const std::string& host, const std::string& name) {
    const std::string lowered = lowercased(name);
    return host == lowered || (host.size() > lowered.size() && host.ends_with("." + lowered));
}

}  // namespace

}  // namespace velmora::models::detail

namespace velmora::models {

ModelHubTransportError::ModelHubTransportError(int curlCode, const std::string& libraryText)
    : ModelDetailedError(account::AccountTransportError::fromCurl(curlCode, libraryText).what(), curlCode, libraryText) {}

}  // namespace velmora::models

namespace velmora::models::detail {

std::optional<std::string> HubResponse::header(const std::string& name) const {
    const auto found = headers.find(name);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

HubConnection::HubConnection(ModelHubSettings settings) : settings_(std::move(settings)) {
    static std::once_flag initialized;
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    hubHost_ = httpsHost(settings_.hubBaseURL);
    hubOrigin_ = httpsOrigin(settings_.hubBaseURL);
}

namespace {

// Host and port of an absolute https address (the port given or 443); empty when it is not one.
std::pair<std::string, std::string> httpsHostAndPort(const std::string& url) {
    const std::unique_ptr<CURLU, URLDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    std::pair<std::string, std::string> result;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK &&
        lowercased(scheme) == "https") {
        result = {lowercased(host), port};
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    return result;
}

}  // namespace

std::string HubConnection::httpsHost(const std::string& url) { return httpsHostAndPort(url).first; }

std::string HubConnection::httpsOrigin(const std::string& url) {
    const auto [host, port] = httpsHostAndPort(url);
    return host.empty() ? std::string() : "https://" + host + ":" + port;
}

bool HubConnection::mayFollowTo(const std::string& url) const {
    const std::string host = httpsHost(url);
    if (host.empty()) return false;
    if (host == hubHost_) return true;
    return std::any_of(settings_.fileHosts.begin(), settings_.fileHosts.end(),
                       [&](const std::string& name) { return hostMatches(host, name); });
}

HubResponse HubConnection::send(const HubRequest& request, std::stop_token stop, const BodySink* sink) const {
    std::string url = ModelHubSettings::rebasedOnHub(request.url, settings_.hubBaseURL);
    for (int hop = 0;; ++hop) {
        const bool withToken = request.bearerToken.has_value() && !hubOrigin_.empty() && httpsOrigin(url) == hubOrigin_;
        std::string redirect;
        HubResponse response = sendOnce(request, url, withToken, stop, sink, redirect);
        const bool isRedirect = response.status >= 300 && response.status < 400 && !redirect.empty();
        // A redirect that leaves HTTPS or the hub's hosts is not taken: its status is the answer.
        if (!isRedirect || hop >= settings_.maximumRedirects || !mayFollowTo(redirect)) return response;
        url = redirect;
    }
}

HubResponse HubConnection::sendOnce(const HubRequest& request, const std::string& url, bool withToken,
                                    std::stop_token stop, const BodySink* sink, std::string& redirect) const {
    if (stop.stop_requested()) throw ModelWorkCancelled();
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) throw ModelHubTransportError(CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
    CURL* h = handle.get();

    HubResponse response;
    response.url = url;
    response.authenticated = withToken;
    Transfer transfer;
    transfer.handle = h;
    transfer.response = &response;
    transfer.sink = sink;
    transfer.maximumBodyBytes = request.maximumBodyBytes;
    transfer.stop = stop;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    setOption(h, CURLOPT_URL, url.c_str());
    setOption(h, CURLOPT_PROTOCOLS_STR, "https");
    setOption(h, CURLOPT_FOLLOWLOCATION, 0L);  // each hop is checked above
    setOption(h, CURLOPT_NOSIGNAL, 1L);
    setOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (settings_.certificateAuthorityFile) {
        setOption(h, CURLOPT_CAINFO, settings_.certificateAuthorityFile->c_str());
        setOption(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        setOption(h, CURLOPT_NOPROXY, "*");
    }
    setOption(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeout.count()));
    setOption(h, CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
    setOption(h, CURLOPT_LOW_SPEED_LIMIT, settings_.lowSpeedBytesPerSecond);
    setOption(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.idleTimeout.count()));
    setOption(h, CURLOPT_HEADERFUNCTION, &receiveHeader);
    setOption(h, CURLOPT_HEADERDATA, &transfer);
    setOption(h, CURLOPT_WRITEFUNCTION, &receiveBody);
    setOption(h, CURLOPT_WRITEDATA, &transfer);
    setOption(h, CURLOPT_NOPROGRESS, 0L);
    setOption(h, CURLOPT_XFERINFOFUNCTION, &checkStop);
    setOption(h, CURLOPT_XFERINFODATA, &transfer);
    setOption(h, CURLOPT_ERRORBUFFER, errorBuffer);
    if (request.head) setOption(h, CURLOPT_NOBODY, 1L);
    if (request.range) setOption(h, CURLOPT_RANGE, request.range->substr(request.range->find('=') + 1).c_str());

    std::unique_ptr<curl_slist, ListDeleter> headers;
    const auto append = [&headers](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) throw ModelHubTransportError(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        (void)headers.release();  // grown is the same list
        headers.reset(grown);
    };
    if (!request.accept.empty()) append("Accept: " + request.accept);
    if (withToken) append("Authorization: Bearer " + *request.bearerToken);
    if (headers) setOption(h, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(h);
    if (transfer.sinkError) std::rethrow_exception(transfer.sinkError);
    if (stop.stop_requested()) throw ModelWorkCancelled();
    if (transfer.oversized) throw ModelHubTransportError(CURLE_FILESIZE_EXCEEDED, "the answer passed its size cap");
    response.status = currentStatus(h);
    if (code != CURLE_OK && !(transfer.sinkStopped && code == CURLE_WRITE_ERROR)) {
        std::string message = curl_easy_strerror(code);
        if (*errorBuffer) message += ": " + std::string(errorBuffer);
        throw ModelHubTransportError(code, message);
    }
    if (response.status >= 300 && response.status < 400) {
        char* location = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) redirect = location;
    }
    return response;
}

}  // namespace velmora::models::detail
