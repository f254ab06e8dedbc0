#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support/temp_folder.h"

namespace httplib {
class SSLServer;
}

namespace velmora::test {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    bool has(const std::string& header) const { return headers.count(header) != 0; }
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

struct Reply {
    Reply(int status = 200, std::string body = {}, std::string location = {})
        : status(status), body(std::move(body)), location(std::move(location)) {}
    int status;
    std::string body;
    std::string location;  // sent as Location when not empty
    bool chunked = false;  // sent without a length, in chunks
    std::string contentType = "application/json";
    std::map<std::string, std::string> headers;  // extra headers
    // Declares the whole body's length but closes the connection once this many bytes of it
    // (counted from its start) have been sent. A Range request is answered from the body
    // with 206, as usual.
    std::optional<std::size_t> dropAfter;
    // Called before each piece of at most 64 KiB of the body with its offset, on the server's
    // thread: it may wait (to hold a transfer half-way) and returns false to close the connection.
    std::function<bool(std::size_t offset)> gate;
    // Replaces body: the answer is sent in chunks without a length, each the piece this returns
    // for the offset reached, until it returns an empty piece. It runs on the server's thread and
    // may wait, to pace the answer; the answer also ends when the client goes away.
    std::function<std::string(std::size_t offset)> stream;
};

// A stream of `pattern` repeated without end, at about bytesPerSecond (in pieces a quarter of a
// second apart), or as fast as it goes when bytesPerSecond is 0.
std::function<std::string(std::size_t)> endlessStream(std::string pattern, std::size_t bytesPerSecond = 0);
// The bytes at about bytesPerSecond, once.
std::function<std::string(std::size_t)> slowStream(std::string bytes, std::size_t bytesPerSecond);

// A self-signed certificate for 127.0.0.1 (and the name portrait.test, for clients that refuse
// loopback names and pin that one to 127.0.0.1), made once per test program with openssl.
struct TestCertificate {
    std::string certificateFile;
    std::string keyFile;
    static const TestCertificate& shared();
};

// An HTTPS server on 127.0.0.1 with that certificate. Every request is recorded and answered
// by the handler, which runs on the server's threads and must return quickly.
class LocalHTTPSServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    explicit LocalHTTPSServer(Handler handler);
    ~LocalHTTPSServer();

    std::string baseURL() const;  // "https://127.0.0.1:<port>"
    std::vector<RecordedRequest> requests() const;
    // Requests whose target starts with prefix.
    std::vector<RecordedRequest> requestsTo(const std::string& prefix) const;

private:
    Handler handler_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace velmora::test
