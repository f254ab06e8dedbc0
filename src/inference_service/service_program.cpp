#include "inference_service/service_program.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <linux/close_range.h>
#include <string_view>

#include "inference/channel/private_inference_channel.h"
#include "inference/channel/service_endpoint.h"
#include "inference_service/private_inference_service.h"
#include "inference_service/service_sandbox.h"
#include "platform/atomic_file.h"
#include "platform/xdg.h"

namespace velmora::inference_service {
using namespace velmora::inference;
namespace fs = std::filesystem;

fs::path serviceWorkFolder() {
    const fs::path folder = platform::xdg::cacheHome() / privateInferenceServiceName() / "PrivateInference";
    try {
        platform::createPrivateDirectories(folder);
    } catch (const fs::filesystem_error&) {
        // Making the alias then reports the problem for the request.
    }
    return folder;
}

namespace {

int lifelineArgument(int argc, char** argv) {
    constexpr std::string_view prefix = "--lifeline-fd=";
    for (int i = 1; i < argc; ++i) {
        std::string_view argument(argv[i]);
        if (argument.substr(0, prefix.size()) != prefix) continue;
        int fd = -1;
        const auto text = argument.substr(prefix.size());
        if (std::from_chars(text.data(), text.data() + text.size(), fd).ec == std::errc() && fd > 2) return fd;
    }
    return -1;
}

// Nothing inherited stays open, so no network socket of the parent survives into the sandbox.
void closeInheritedDescriptors(int keep) {
    if (keep > 3) ::close_range(3, keep - 1, 0);
    ::close_range(keep + 1, ~0U, 0);
}

void fail(const char* what) { std::fprintf(stderr, "private-tolva-inference-service: %s\n", what); }

}  // namespace

int runServiceProgram(int argc, char** argv, RuntimeBridgeFactory bridgeFactory) {
    const int lifeline = lifelineArgument(argc, argv);
    if (lifeline < 0) {
        fail("started without --lifeline-fd; the application starts this service");
        return 2;
    }
    closeInheritedDescriptors(lifeline);
    UniqueFd listener;
    fs::path socketPath;
    // Made before the sandbox: it reads the machine's memory figures through files opened now.
    auto retainedRuntime = std::make_shared<RetainedRuntime>();
    // Made before the sandbox, which leaves only the service's own cache folder reachable by path,
    // so that a work folder removed meanwhile can be made again inside it.
    const fs::path ownFolder = serviceWorkFolder().parent_path();
    try {
        socketPath = serviceSocketPath();
        listener = listenAt(socketPath);
        installServiceSandbox(ownFolder);
    } catch (const std::exception& e) {
        fail(e.what());
        return 1;
    }
    struct stat bound {};
    ::stat(socketPath.c_str(), &bound);
    const char ready = 'R';
    if (::write(lifeline, &ready, 1) != 1) return 1;

    ServiceEnvironment environment{std::move(bridgeFactory), serviceWorkFolder, retainedRuntime};
    for (;;) {
        pollfd watched[2] = {{listener.get(), POLLIN, 0}, {lifeline, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (watched[1].revents != 0) break;   // the application closed the lifeline or is gone
        if ((watched[0].revents & POLLIN) == 0) continue;
        UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) continue;
        try {
            if (peerCredentials(connection.get()).uid != ::geteuid()) continue;   // another user: closed
        } catch (const std::system_error&) {
            continue;
        }
        PrivateInferenceService::serve(std::move(connection), environment);
    }
    // Leave the name to a successor unless one has taken it already.
    struct stat current {};
    if (::stat(socketPath.c_str(), &current) == 0 && current.st_ino == bound.st_ino && current.st_dev == bound.st_dev) {
        ::unlink(socketPath.c_str());
    }
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace velmora::inference_service
