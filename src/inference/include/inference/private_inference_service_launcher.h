#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>

#include "inference/channel/unique_fd.h"

namespace velmora::inference {

// Starts the service program the way the platform would for a named service: on the first
// connection it is needed for, and again whenever it has exited. The service lives while the
// application holds its lifeline; the launcher only ever connects to the process it started.
class PrivateInferenceServiceLauncher final {
public:
    explicit PrivateInferenceServiceLauncher(std::filesystem::path executable,
                                             std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
    ~PrivateInferenceServiceLauncher();   // ends the service it started
    PrivateInferenceServiceLauncher(const PrivateInferenceServiceLauncher&) = delete;
    PrivateInferenceServiceLauncher& operator=(const PrivateInferenceServiceLauncher&) = delete;

    // A new connection to the service, started first when needed. Throws std::system_error
    // when it cannot be started or reached, or when the peer is not the process started here.
    UniqueFd connect();
    // A connection to the service ended without being closed here: the service is taken as gone, and
    // the next connection starts a fresh one (a dying service can still accept for a moment).
    void serviceLost();
    // The service stopped answering (it missed a request's deadline): it is killed now, without
    // waiting for it to leave on its own, and the next connection starts a fresh one.
    void endUnresponsiveService();
    // The running service's process, 0 when none.
    pid_t servicePid();
    const std::filesystem::path& executable() const { return executable_; }

private:
    bool serviceRunning();   // reaps an exited service
    void startService();
    void stopService();
    // Ends the service at once and reaps it; called with the mutex held.
    void killService();

    std::filesystem::path executable_;
    std::chrono::milliseconds startTimeout_;
    std::mutex mutex_;
    pid_t pid_ = 0;
    UniqueFd lifeline_;
    bool lost_ = false;
};

}  // namespace velmora::inference
