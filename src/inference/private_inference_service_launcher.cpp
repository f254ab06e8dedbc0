#include "inference/private_inference_service_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "inference/channel/service_endpoint.h"

namespace velmora::inference {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void fail(int error, const std::string& what) { throw std::system_error(error, std::generic_category(), what); }

constexpr int kLifelineFd = 3;

// The service's environment: ours, with its allocator asking for large pages. A model's tokenizer,
// cache and buffers fill thousands of small pages as a new service loads it, each first touch slow
// (very slow on some virtual machines); large pages cut those touches five hundred to one.
std::vector<std::string> serviceEnvironment() {
    constexpr std::string_view kTunables = "GLIBC_TUNABLES=", kLargePages = "glibc.malloc.hugetlb=1";
    std::vector<std::string> environment;
    bool tuned = false;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable(*entry);
        if (variable.starts_with(kTunables)) {
            tuned = true;
            // Settings the user chose stay; a large-page choice of theirs wins.
            if (variable.find("glibc.malloc.hugetlb=") == std::string::npos) {
                variable += variable.size() > kTunables.size() ? ":" : "";
                variable += kLargePages;
            }
        }
        environment.push_back(std::move(variable));
    }
    if (!tuned) environment.push_back(std::string(kTunables) + std::string(kLargePages));
    return environment;
}

}  // namespace

PrivateInferenceServiceLauncher::PrivateInferenceServiceLauncher(fs::path executable, std::chrono::milliseconds startTimeout)
    : executable_(std::move(executable)), startTimeout_(startTimeout) {}

PrivateInferenceServiceLauncher::~PrivateInferenceServiceLauncher() {
    std::lock_guard lock(mutex_);
    stopService();
}

pid_t PrivateInferenceServiceLauncher::servicePid() {
    std::lock_guard lock(mutex_);
    return serviceRunning() ? pid_ : 0;
}

bool PrivateInferenceServiceLauncher::serviceRunning() {
    if (pid_ == 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = 0;
    lifeline_.reset();
    return false;
}

void PrivateInferenceServiceLauncher::serviceLost() {
    std::lock_guard lock(mutex_);
    lost_ = true;
}

void PrivateInferenceServiceLauncher::endUnresponsiveService() {
    std::lock_guard lock(mutex_);
    if (pid_ == 0) return;
    // A stopped process ends on SIGKILL too.
    killService();
    lifeline_.reset();
    lost_ = false;
}

UniqueFd PrivateInferenceServiceLauncher::connect() {
    std::lock_guard lock(mutex_);
    if (lost_) {
        stopService();
        lost_ = false;
    }
    const fs::path path = serviceSocketPath();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!serviceRunning()) startService();
        UniqueFd socket = connectTo(path);
        if (socket) {
            const PeerCredentials peer = peerCredentials(socket.get());
            if (peer.pid == pid_ && peer.uid == ::geteuid()) return socket;
        }
        // Someone else holds the name, or ours stopped listening: start afresh once.
        stopService();
    }
    fail(ECONNREFUSED, "the private inference service cannot be reached");
}

void PrivateInferenceServiceLauncher::startService() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) fail(errno, "socketpair");
    UniqueFd ours(pair[0]);
    UniqueFd theirs(pair[1]);
    const std::string program = executable_.string();
    const std::string lifelineArgument = "--lifeline-fd=" + std::to_string(kLifelineFd);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(lifelineArgument.c_str()), nullptr};
    std::vector<std::string> environment = serviceEnvironment();
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    // Spawned, not forked: a fork copies the page tables of this large process and leaves every
    // page copy-on-write, which stalled the window's thread for a frame or more per start.
    posix_spawn_file_actions_t actions;
    if (const int error = ::posix_spawn_file_actions_init(&actions); error != 0) fail(error, "posix_spawn");
    // dup2 onto itself clears close-on-exec, as the service needs.
    int error = ::posix_spawn_file_actions_adddup2(&actions, theirs.get(), kLifelineFd);
    pid_t child = 0;
    if (error == 0) error = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    // A program that cannot be run fails as one that died at start.
    if (error != 0) fail(ECHILD, "the private inference service did not start: " + program);
    theirs.reset();
    pid_ = child;
    lifeline_ = std::move(ours);
    // The service writes one byte once it listens inside its sandbox; end of stream means it died.
    pollfd ready{lifeline_.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(startTimeout_.count()));
    char byte = 0;
    if (polled != 1 || ::read(lifeline_.get(), &byte, 1) != 1) {
        stopService();
        fail(ECHILD, "the private inference service did not start: " + program);
    }
}

void PrivateInferenceServiceLauncher::stopService() {
    if (pid_ == 0) return;
    lifeline_.reset();   // the service leaves on its own when its lifeline closes
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != 0) {
            pid_ = 0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    killService();
}

void PrivateInferenceServiceLauncher::killService() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
}

}  // namespace velmora::inference
