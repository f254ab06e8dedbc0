#include "account/account_http_session.h"

#include <curl/curl.h>

#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string_view>
#include <mutex>

#include "account/api_client_error.h"

namespace velmora::account {

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
    CURL* handle = nullptr;
    std::string body;
    std::size_t maximumBytes = 0;
    bool oversized = false;
    std::stop_token stop;
    std::function<bool(const HTTPHead&)> acceptHead;
    bool headRefused = false;
};

HTTPHead headOf(CURL* handle) {
    HTTPHead head;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
    const char* type = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) head.contentType = type;
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
        head.declaredLength = static_cast<std::uint64_t>(length);
    }
    return head;
}

bool acceptsHead(const Transfer& transfer, const HTTPHead& head) {
    try {
        return transfer.acceptHead(head);
    } catch (...) {
        // An exception must not cross curl's C frames; a failing check refuses.
        return false;
    }
}

// The blank line that ends a head is where the caller may refuse the answer unread.
std::size_t readHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (!transfer->acceptHead || (line != "\r\n" && line != "\n")) return bytes;
    const HTTPHead head = headOf(transfer->handle);
    if (head.status < 200) return bytes;  // an interim answer; the final one follows
    if (acceptsHead(*transfer, head)) return bytes;
    transfer->headRefused = true;
    return 0;
}

// Refuses every connection to an address that is not public, whatever the name resolved to.
curl_socket_t openPublicSocket(void*, curlsocktype purpose, curl_sockaddr* address) {
    if (purpose != CURLSOCKTYPE_IPCXN || !isPublicAddress(address->addr)) return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The cap is enforced here: a chunked answer carries no length for curl to check first.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    if (transfer->stop.stop_requested()) return 0;
    if (bytes > transfer->maximumBytes - transfer->body.size()) {
        transfer->oversized = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

int checkCancelled(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->stop.stop_requested() ? 1 : 0;
}

AccountTransportError transportError(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    if (detail && *detail) text += ": " + std::string(detail);
    return AccountTransportError::fromCurl(code, text);
}

void setOption(CURL* handle, CURLoption option, auto value) {
    if (curl_easy_setopt(handle, option, value) != CURLE_OK) throw transportError(CURLE_FAILED_INIT, "");
}

}  // namespace

AccountHTTPSession::AccountHTTPSession(AccountHTTPSettings settings) : settings_(std::move(settings)) {
    static std::once_flag initialized;
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HTTPResponse AccountHTTPSession::send(const HTTPRequest& request, std::stop_token stop) const {
    if (stop.stop_requested()) throw AccountTransportError::cancelled();
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) throw transportError(CURLE_FAILED_INIT, "");
    CURL* h = handle.get();

    Transfer transfer;
    transfer.handle = h;
    transfer.acceptHead = request.acceptHead;
    transfer.maximumBytes = settings_.maximumResponseBytes;
    transfer.stop = stop;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    setOption(h, CURLOPT_URL, request.url.c_str());
    setOption(h, CURLOPT_PROTOCOLS_STR, "https");
    setOption(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    setOption(h, CURLOPT_FOLLOWLOCATION, 0L);
    setOption(h, CURLOPT_NOSIGNAL, 1L);
    setOption(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    setOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (settings_.certificateAuthorityFile) {
        setOption(h, CURLOPT_CAINFO, settings_.certificateAuthorityFile->c_str());
        setOption(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    std::unique_ptr<curl_slist, ListDeleter> pinnedAddresses;
    for (const auto& entry : settings_.testResolve) {
        curl_slist* grown = curl_slist_append(pinnedAddresses.get(), entry.c_str());
        if (!grown) throw transportError(CURLE_OUT_OF_MEMORY, "");
        (void)pinnedAddresses.release();
        pinnedAddresses.reset(grown);
    }
    if (pinnedAddresses) setOption(h, CURLOPT_RESOLVE, pinnedAddresses.get());
    if (settings_.publicAddressesOnly) {
        setOption(h, CURLOPT_PROXY, "");
        setOption(h, CURLOPT_OPENSOCKETFUNCTION, &openPublicSocket);
    }
    setOption(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.totalTimeout.count()));
    setOption(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeout.count()));
    setOption(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    setOption(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.idleTimeout.count()));
    setOption(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maximumResponseBytes));
    setOption(h, CURLOPT_WRITEFUNCTION, &collectBody);
    setOption(h, CURLOPT_WRITEDATA, &transfer);
    setOption(h, CURLOPT_HEADERFUNCTION, &readHeader);
    setOption(h, CURLOPT_HEADERDATA, &transfer);
    setOption(h, CURLOPT_NOPROGRESS, 0L);
    setOption(h, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
    setOption(h, CURLOPT_XFERINFODATA, &transfer);
    setOption(h, CURLOPT_ERRORBUFFER, errorBuffer);

    std::unique_ptr<curl_slist, ListDeleter> headers;
    const auto append = [&headers](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) throw transportError(CURLE_OUT_OF_MEMORY, "");
        (void)headers.release();  // grown is the same list, or its first node
        headers.reset(grown);
    };
    for (const auto& [name, value] : request.headers) append(name + ": " + value);
    // No "Expect: 100-continue" round trip, and no form content type curl would add itself.
    append("Expect:");
    if (!request.body) append("Content-Type:");
    setOption(h, CURLOPT_HTTPHEADER, headers.get());

    if (request.method == "GET") {
        setOption(h, CURLOPT_HTTPGET, 1L);
    } else {
        // A POST or PUT without a body still says so with a zero length.
        setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body ? request.body->size() : 0));
        setOption(h, CURLOPT_POSTFIELDS, request.body ? request.body->c_str() : "");
        setOption(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    const CURLcode code = curl_easy_perform(h);
    if (transfer.headRefused) {
        const HTTPHead head = headOf(h);
        return {head.status, {}, head.contentType, true};
    }
    if (transfer.oversized || code == CURLE_FILESIZE_EXCEEDED) {
        // A length past the cap ends the exchange while the head is read; a head the caller
        // would refuse is still told as refused, with its status.
        const HTTPHead head = headOf(h);
        if (transfer.acceptHead && head.status >= 200 && !acceptsHead(transfer, head)) return {head.status, {}, head.contentType, true};
        throw APIClientError::invalidResponse();
    }
    if (code != CURLE_OK && stop.stop_requested()) throw AccountTransportError::cancelled();
    if (code != CURLE_OK) throw transportError(code, errorBuffer);

    const HTTPHead head = headOf(h);
    if (head.status < 100) throw APIClientError::invalidResponse();
    return {head.status, std::move(transfer.body), head.contentType, false};
}

}  // namespace velmora::account
