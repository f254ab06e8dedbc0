#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "lm/inference_session.h"
#include "lm/runtime.h"

namespace velmora::inference_service {

// What tells one model file from another without reading it: the same file, unchanged.
struct ModelFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const ModelFileIdentity&) const = default;
};
// None when the descriptor cannot be read.
std::optional<ModelFileIdentity> modelFileIdentity(int descriptor);

// An engine serves a later request only for the same file and the same engine settings.
struct RetainedRuntimeKey {
    ModelFileIdentity file;
    lm::Backend backend = lm::Backend::cpu;
    std::optional<lm::Backend> visionBackend;
    std::int64_t maxNumTokens = 0;
    int threads = 0;
    std::optional<ModelFileIdentity> projector = std::nullopt;   // read by vision engines only
    bool operator==(const RetainedRuntimeKey&) const = default;
};
RetainedRuntimeKey retainedRuntimeKey(const ModelFileIdentity& file, const lm::EngineSettings& settings);

// True when the machine is short of memory: tasks stalled on memory for at least a tenth of the
// last ten seconds (the kernel's pressure figures), or less than a twentieth of memory available.
// Texts of /proc/pressure/memory and /proc/meminfo; an unreadable text says nothing.
bool memoryUnderPressure(std::string_view pressure, std::string_view meminfo);

// The loaded model and the key/value cache of the last finished conversation, kept between requests
// of one connection (the owner) so that the next turn neither loads the model again nor runs the
// prompt they share again. One is kept per process at most. It is dropped when a request names
// another file or other settings, when another owner asks, when its owner says so (reset, the
// connection's end: a lock or the application's abandon), after an idle time, and when memory runs short.
class RetainedRuntime final {
public:
    struct Options {
        std::chrono::steady_clock::duration idleTimeout = std::chrono::minutes(5);
        std::chrono::steady_clock::duration pressureInterval = std::chrono::seconds(5);
        std::function<bool()> underPressure;   // empty: this machine's figures
    };
    struct Held {
        std::shared_ptr<lm::Engine> engine;
        std::unique_ptr<lm::InferenceSession> cache;   // declared after the engine it reads
        // Loaded at low priority ahead of the first request: its worker threads start anew at the
        // priority of the request that takes it.
        bool loadedInBackground = false;
    };

    explicit RetainedRuntime(Options options);
    RetainedRuntime() : RetainedRuntime(Options{}) {}
    ~RetainedRuntime();
    RetainedRuntime(const RetainedRuntime&) = delete;
    RetainedRuntime& operator=(const RetainedRuntime&) = delete;

    // Hands the kept runtime out when both key and owner match; anything else kept is dropped first,
    // so that two models never share the memory.
    std::optional<Held> take(const RetainedRuntimeKey& key, std::uint64_t owner);
    void keep(const RetainedRuntimeKey& key, std::uint64_t owner, Held held);
    void dropOwner(std::uint64_t owner);
    void drop();
    bool holds() const;
    // The machine is short of memory now, as the watcher judges it.
    bool memoryShort() const { return options_.underPressure(); }
    // What is kept, for tests and figures: the engine (expired when none) and the tokens its cache holds.
    std::weak_ptr<const lm::Engine> engine() const;
    std::size_t cachedTokens() const;
    // Engines kept so far, each counted once however often it was handed out and kept again.
    std::size_t enginesKept() const;

    // A process-wide owner number for each connection.
    static std::uint64_t newOwner();

private:
    struct Kept {
        RetainedRuntimeKey key;
        std::uint64_t owner = 0;
        Held held;
        std::chrono::steady_clock::time_point lastUse;
    };
    void watch();

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Kept> kept_;
    std::weak_ptr<const lm::Engine> lastKept_;
    std::size_t enginesKept_ = 0;
    bool stopping_ = false;
    std::thread watcher_;   // drops the kept runtime when idle or short of memory
};

}  // namespace velmora::inference_service
