#include "scripted_bridge.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "inference_service/service_errors.h"
#include "lm/error.h"

namespace velmora::inference_service::test {
namespace fs = std::filesystem;
namespace {

std::mutex madeMutex;
std::vector<std::shared_ptr<ScriptedBridge>> madeBridges;

std::string firstBytesOf(int fd) {
    char buffer[64];
    const ssize_t count = ::pread(fd, buffer, sizeof(buffer), 0);
    return count < 0 ? "<unreadable>" : std::string(buffer, static_cast<std::size_t>(count));
}

// A descriptor the service holds is read as such, as the runtime does: inside the sandbox the file
// cannot be opened again by a path.
std::string firstBytes(const std::string& path) {
    constexpr std::string_view held = "/dev/fd/";
    if (path.rfind(held, 0) == 0) return firstBytesOf(std::atoi(path.c_str() + held.size()));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<unreadable>";
    std::string bytes = firstBytesOf(fd);
    ::close(fd);
    return bytes;
}

std::size_t openDescriptors() {
    std::size_t open = 0;
    for (int fd = 0; fd < 4096; ++fd) open += ::fcntl(fd, F_GETFD) >= 0 ? 1 : 0;
    return open;
}

// What the sandbox lets code inside the service do: "refused" (EACCES) or what else happened.
std::string probe(const std::string& what, const std::string& argument) {
    int result = -1;
    if (what == "environment") {   // the value of the variable named, as the service was started with it
        const char* value = std::getenv(argument.c_str());
        return value != nullptr ? value : "unset";
    }
    if (what == "execve") {
        char* const args[] = {const_cast<char*>("/bin/true"), nullptr};
        result = ::execv("/bin/true", args);
    } else if (what == "ptrace") {
        result = static_cast<int>(::ptrace(PTRACE_ATTACH, std::atoi(argument.c_str()), nullptr, nullptr));
    } else if (what == "process_vm_readv") {
        char mine[8], theirs[8];
        iovec local{mine, sizeof mine}, remote{theirs, sizeof theirs};
        result = static_cast<int>(::process_vm_readv(std::atoi(argument.c_str()), &local, 1, &remote, 1, 0));
    } else if (what == "connect-unix") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        std::snprintf(to.sun_path, sizeof to.sun_path, "%s", argument.c_str());
        result = fd < 0 ? fd : ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const int error = errno;
        if (fd >= 0) ::close(fd);
        errno = error;
    } else if (what == "connect-inet") {
        result = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);   // loopback needs no more than this
        if (result >= 0) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argument.c_str())));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const int fd = result;
            result = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ::close(fd);
        }
    } else if (what == "socket-dgram") {
        result = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (result >= 0) ::close(result);
    } else if (what == "datagram-unix" || what == "datagram-abstract" || what == "sendto-unix") {
        // A datagram to another socket of this user, by path or abstract name; or a message
        // addressed through the channel's own kind of socket.
        const bool abstract = what == "datagram-abstract";
        const int fd = ::socket(AF_UNIX, (what == "sendto-unix" ? SOCK_SEQPACKET : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        std::snprintf(to.sun_path + (abstract ? 1 : 0), sizeof to.sun_path - 1, "%s", argument.c_str());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) +
                                                   std::strlen(to.sun_path + (abstract ? 1 : 0)) + (abstract ? 0 : 1));
        result = fd < 0 ? fd : static_cast<int>(::sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), length));
        const int error = errno;
        if (fd >= 0) ::close(fd);
        errno = error;
    } else if (what == "kill") {
        result = ::kill(std::atoi(argument.c_str()), 0);
    } else if (what == "open") {
        result = ::open(argument.c_str(), O_RDONLY | O_CLOEXEC);
        if (result >= 0) ::close(result);
    } else if (what == "write") {
        result = ::open(argument.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (result >= 0) ::close(result);
        if (result >= 0) ::unlink(argument.c_str());
    }
    if (result >= 0) return "allowed";
    return errno == EACCES ? "refused" : std::string("failed: ") + std::strerror(errno);
}

[[noreturn]] void failAt(RuntimeSetupError::Step step, lm::ErrorFamily family) {
    auto cause = std::make_exception_ptr(lm::LmError(family, lm::ErrorKind::internal, "scripted failure"));
    throw RuntimeSetupError(step, cause, "scripted failure");
}

}  // namespace

RuntimeBridgeFactory ScriptedBridge::factory() {
    return [](RuntimeBridgeParameters parameters) {
        auto bridge = std::make_shared<ScriptedBridge>(std::move(parameters));
        std::lock_guard lock(madeMutex);
        madeBridges.push_back(bridge);
        return bridge;
    };
}

std::vector<std::shared_ptr<ScriptedBridge>> ScriptedBridge::made() {
    std::lock_guard lock(madeMutex);
    return madeBridges;
}

void ScriptedBridge::forgetMade() {
    std::lock_guard lock(madeMutex);
    madeBridges.clear();
}

void ScriptedBridge::sendMessageStream(const std::string& text, const std::optional<std::string>& extraContext,
                                       UpdateHandler onUpdate, CompletionHandler onComplete) {
    {
        std::lock_guard lock(mutex_);
        if (running_) throw bridgeError("A local generation is already running.");
        running_ = true;
    }
    std::thread([self = shared_from_this(), text, extraContext, onUpdate = std::move(onUpdate),
                 onComplete = std::move(onComplete)] {
        std::optional<GemmaBridgeResult> result;
        std::exception_ptr failure;
        try {
            if (text == "nothing") {
                self->waitForCancel(std::chrono::milliseconds(0));
            } else {
                result = self->run(text, {}, extraContext, onUpdate);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(self->mutex_);
            self->running_ = false;
        }
        onComplete(std::move(result), failure);
    }).detach();
}

GemmaBridgeResult ScriptedBridge::sendMessage(const std::string& text, const std::vector<std::string>& imagePaths,
                                              const std::optional<std::string>& extraContext) {
    return run(text, imagePaths, extraContext, nullptr);
}

void ScriptedBridge::cancelActiveGeneration() {
    ++cancels_;
    {
        std::lock_guard lock(mutex_);
        cancelRequested_ = true;
    }
    cancelled_.notify_all();
}

bool ScriptedBridge::waitForCancel(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return cancelled_.wait_for(lock, timeout, [&] { return cancelRequested_; });
}

GemmaBridgeResult ScriptedBridge::run(const std::string& text, const std::vector<std::string>& imagePaths,
                                      const std::optional<std::string>& extraContext, const UpdateHandler& onUpdate) {
    const std::string label = backendLabelFor(parameters_.configuration.backendPreference);
    const auto update = [&](const std::string& soFar) {
        if (onUpdate) onUpdate(soFar);
    };
    std::istringstream words(text);
    std::string command;
    words >> command;
    if (command == "chunks") {
        std::string rest;
        std::getline(words, rest);
        rest.erase(0, rest.find_first_not_of(' '));
        std::string soFar;
        std::size_t start = 0;
        while (start <= rest.size()) {
            const std::size_t bar = std::min(rest.find('|', start), rest.size());
            soFar += rest.substr(start, bar - start);
            update(soFar);
            start = bar + 1;
        }
        return {soFar, label, std::nullopt};
    }
    if (command == "slow") {
        int count = 0;
        words >> count;
        std::string soFar;
        for (int i = 1; i <= count; ++i) {
            if (waitForCancel(std::chrono::milliseconds(20))) break;
            soFar += "w" + std::to_string(i) + " ";
            update(soFar);
        }
        return {soFar, label, std::nullopt};
    }
    if (command == "hang") {
        update("partial");
        waitForCancel(std::chrono::hours(1));
        return {"partial", label, std::nullopt};
    }
    if (command == "fail-settings") failAt(RuntimeSetupError::Step::engineSettings, lm::ErrorFamily::engine);
    if (command == "fail-engine") failAt(RuntimeSetupError::Step::engine, lm::ErrorFamily::engine);
    if (command == "fail-conversation-setup") failAt(RuntimeSetupError::Step::conversation, lm::ErrorFamily::engine);
    if (command == "fail-conversation") throw lm::LmError(lm::ErrorFamily::conversation, lm::ErrorKind::internal, "scripted");
    if (command == "fail-tool") throw lm::LmError(lm::ErrorFamily::tool, lm::ErrorKind::notFound, "scripted");
    if (command == "blank") return {"  \n ", label, std::nullopt};
    if (command == "spaces") return {" hi ", label, std::nullopt};
    if (command == "huge") {
        std::size_t size = 0;
        words >> size;
        return {std::string(size, 'x'), label, std::nullopt};
    }
    if (command == "abort") std::abort();
    if (command == "probe") {
        std::string what, argument;
        words >> what >> argument;
        return {probe(what, argument), label, std::nullopt};
    }
    nlohmann::ordered_json described = nlohmann::ordered_json::object();
    if (command == "describe") {
        const auto& c = parameters_.configuration;
        described["modelPath"] = parameters_.modelPath;
        described["modelBytes"] = firstBytesOf(parameters_.modelDescriptor);
        described["cacheDirectory"] = parameters_.cacheDirectory;
        described["systemPrompt"] = parameters_.systemPrompt;
        described["historyJSON"] = parameters_.historyJSON ? nlohmann::ordered_json(*parameters_.historyJSON) : nullptr;
        described["content"] = text;
        described["extraContext"] = extraContext ? nlohmann::ordered_json(*extraContext) : nullptr;
        described["contextWindowTokens"] = c.contextWindowTokens;
        described["maxOutputTokens"] = c.maxOutputTokens;
        described["cpuPrefillChunkSize"] = c.cpuPrefillChunkSize;
        described["topK"] = c.topK;
        described["topP"] = c.topP;
        described["temperature"] = c.temperature;
        described["useVisionBackend"] = c.useVisionBackend;
        described["backendLabel"] = label;
        auto images = nlohmann::ordered_json::array();
        for (const auto& path : imagePaths) images.push_back(firstBytes(path));
        described["images"] = images;
        described["projectorBytes"] = parameters_.projectorDescriptor >= 0 ? firstBytesOf(parameters_.projectorDescriptor) : "";
        return {described.dump(), label, std::nullopt};
    }
    if (command == "report") {
        const std::size_t open = openDescriptors();
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(fs::path(parameters_.cacheDirectory))) {
            entries.push_back(entry.path().filename().string());
        }
        std::sort(entries.begin(), entries.end());
        described["openDescriptors"] = open;
        described["workFolder"] = entries;
        return {described.dump(), label, std::nullopt};
    }
    update(text);
    return {text, label, std::nullopt};
}

}  // namespace velmora::inference_service::test
