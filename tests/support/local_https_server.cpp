#include "test_support/local_https_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace velmora::test {

const TestCertificate& TestCertificate::shared() {
    static const velmora::test::TempFolder folder;
    static const TestCertificate certificate = [] {
        TestCertificate made{(folder / "cert.pem").string(), (folder / "key.pem").string()};
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:portrait.test -keyout '" + made.keyFile + "' -out '" +
            made.certificateFile + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0 || !std::filesystem::exists(made.certificateFile)) {
            throw std::runtime_error("openssl could not make the test certificate");
        }
        return made;
    }();
    return certificate;
}

namespace {

std::string pacedPiece(const std::string& source, std::size_t offset, std::size_t bytesPerSecond, bool endless) {
    const std::size_t piece = bytesPerSecond == 0 ? 64 * 1024 : std::max<std::size_t>(bytesPerSecond / 4, 1);
    if (bytesPerSecond != 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (source.empty()) return {};
    std::string out;
    if (!endless) return offset < source.size() ? source.substr(offset, piece) : std::string();
    while (out.size() < piece) out += source[(offset + out.size()) % source.size()];
    return out;
}

}  // namespace

std::function<std::string(std::size_t)> endlessStream(std::string pattern, std::size_t bytesPerSecond) {
    return [pattern = std::move(pattern), bytesPerSecond](std::size_t offset) {
        return pacedPiece(pattern, offset, bytesPerSecond, true);
    };
}

std::function<std::string(std::size_t)> slowStream(std::string bytes, std::size_t bytesPerSecond) {
    return [bytes = std::move(bytes), bytesPerSecond](std::size_t offset) {
        return pacedPiece(bytes, offset, bytesPerSecond, false);
    };
}

LocalHTTPSServer::LocalHTTPSServer(Handler handler) : handler_(std::move(handler)) {
    const auto& certificate = TestCertificate::shared();
    server_ = std::make_unique<httplib::SSLServer>(certificate.certificateFile.c_str(), certificate.keyFile.c_str());
    if (!server_->is_valid()) throw std::runtime_error("the test HTTPS server did not start");
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded{request.method, request.target, {}, request.body};
        for (const auto& [name, value] : request.headers) {
            std::string lower = name;
            for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            recorded.headers.emplace(lower, value);
        }
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back(recorded);
        }
        const Reply reply = handler_(recorded);
        response.status = reply.status;
        if (!reply.location.empty()) response.set_header("Location", reply.location);
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        if (reply.stream) {
            response.set_chunked_content_provider(reply.contentType, [stream = reply.stream](size_t offset, httplib::DataSink& sink) {
                const std::string piece = stream(offset);
                if (piece.empty()) {
                    sink.done();
                    return true;
                }
                return sink.write(piece.data(), piece.size());
            });
            return;
        }
        if (reply.dropAfter || reply.gate) {
            response.set_content_provider(
                reply.body.size(), reply.contentType,
                [body = reply.body, drop = reply.dropAfter.value_or(reply.body.size()), gate = reply.gate](
                    size_t offset, size_t length, httplib::DataSink& sink) {
                    const size_t piece = gate ? std::min<size_t>(length, 64 * 1024) : length;
                    if (gate && !gate(offset)) return false;
                    const size_t end = std::min(offset + piece, drop);
                    if (offset < end) sink.write(body.data() + offset, end - offset);
                    return end == offset + piece;  // false closes the connection
                });
            return;
        }
        if (!reply.chunked) {
            response.set_content(reply.body, reply.contentType);
            return;
        }
        response.set_chunked_content_provider(reply.contentType, [body = reply.body](size_t offset, httplib::DataSink& sink) {
            if (offset < body.size()) {
                sink.write(body.data() + offset, std::min<size_t>(512, body.size() - offset));
            } else {
                sink.done();
            }
            return true;
        });
    };
    server_->set_tcp_nodelay(true);  // no Nagle pause between header and body writes
    server_->Get(".*", answer);
    server_->Post(".*", answer);
    server_->Put(".*", answer);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test HTTPS server could not bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server that has started listening.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalHTTPSServer::~LocalHTTPSServer() {
    server_->stop();
    thread_.join();
}

std::string LocalHTTPSServer::baseURL() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::vector<RecordedRequest> LocalHTTPSServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> LocalHTTPSServer::requestsTo(const std::string& prefix) const {
    std::vector<RecordedRequest> matching;
    for (auto& request : requests()) {
        if (request.target.rfind(prefix, 0) == 0) matching.push_back(std::move(request));
    }
    return matching;
}

}  // namespace velmora::test
