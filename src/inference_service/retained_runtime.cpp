#include "inference_service/retained_runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <string>

#include "inference/channel/unique_fd.h"

namespace velmora::inference_service {
namespace {
using Clock = std::chrono::steady_clock;

// The number after `label` on the first line that holds it, as in "some avg10=1.25" or "MemTotal: 42 kB".
std::optional<double> numberAfter(std::string_view text, std::string_view label) {
    const auto at = text.find(label);
    if (at == std::string_view::npos) return std::nullopt;
    auto rest = text.substr(at + label.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data()) return std::nullopt;
    return value;
}

// Opened before the service confines itself; read again from the start at each look.
class MachineMemory {
public:
    MachineMemory()
        : pressure_(::open("/proc/pressure/memory", O_RDONLY | O_CLOEXEC)),
          meminfo_(::open("/proc/meminfo", O_RDONLY | O_CLOEXEC)) {}
    bool underPressure() const { return memoryUnderPressure(read(pressure_), read(meminfo_)); }

private:
    static std::string read(const inference::UniqueFd& file) {
        if (!file) return {};
        std::array<char, 4096> buffer{};
        const ssize_t n = ::pread(file.get(), buffer.data(), buffer.size(), 0);
        return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
    }
    inference::UniqueFd pressure_;
    inference::UniqueFd meminfo_;
};

}  // namespace

std::optional<ModelFileIdentity> modelFileIdentity(int descriptor) {
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return ModelFileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                             static_cast<std::int64_t>(status.st_size),
                             static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

RetainedRuntimeKey retainedRuntimeKey(const ModelFileIdentity& file, const lm::EngineSettings& settings) {
    const auto projector = settings.visionBackend ? modelFileIdentity(settings.projectorDescriptor) : std::nullopt;
    return {file, settings.backend, settings.visionBackend, settings.maxNumTokens, settings.threads, projector};
}

bool memoryUnderPressure(std::string_view pressure, std::string_view meminfo) {
    const auto some = pressure.substr(0, pressure.find('\n'));
    if (auto stalled = numberAfter(some, "some avg10="); stalled && *stalled >= 10.0) return true;
    const auto total = numberAfter(meminfo, "MemTotal:");
    const auto available = numberAfter(meminfo, "MemAvailable:");
    return total && available && *total > 0 && *available < *total / 20;
}

RetainedRuntime::RetainedRuntime(Options options) : options_(std::move(options)) {
    if (!options_.underPressure) {
        options_.underPressure = [machine = std::make_shared<MachineMemory>()] { return machine->underPressure(); };
    }
}

RetainedRuntime::~RetainedRuntime() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

std::uint64_t RetainedRuntime::newOwner() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

std::optional<RetainedRuntime::Held> RetainedRuntime::take(const RetainedRuntimeKey& key, std::uint64_t owner) {
    std::optional<Kept> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(kept_);
    }
    if (!taken) return std::nullopt;
    if (taken->key == key && taken->owner == owner) return std::move(taken->held);
    // Another model, other settings, or another owner whom the cache must not serve.
    taken.reset();
    return std::nullopt;
}

void RetainedRuntime::keep(const RetainedRuntimeKey& key, std::uint64_t owner, Held held) {
    if (!held.engine) return;
    std::optional<Kept> replaced;
    {
        std::lock_guard lock(mutex_);
        replaced.swap(kept_);
        if (lastKept_.lock() != held.engine) ++enginesKept_;
        lastKept_ = held.engine;
        kept_.emplace(Kept{key, owner, std::move(held), Clock::now()});
        // Started on first use, so that it runs under the sandbox the service installs after making this.
        if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
    }
    changed_.notify_all();
    // `replaced` is released here, outside the lock: unmapping a model takes a while.
}

void RetainedRuntime::dropOwner(std::uint64_t owner) {
    std::optional<Kept> dropped;
    std::lock_guard lock(mutex_);
    if (kept_ && kept_->owner == owner) dropped.swap(kept_);
}

void RetainedRuntime::drop() {
    std::optional<Kept> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(kept_);
}

bool RetainedRuntime::holds() const {
    std::lock_guard lock(mutex_);
    return kept_.has_value();
}

std::weak_ptr<const lm::Engine> RetainedRuntime::engine() const {
    std::lock_guard lock(mutex_);
    if (!kept_) return {};
    return kept_->held.engine;
}

std::size_t RetainedRuntime::cachedTokens() const {
    std::lock_guard lock(mutex_);
    return kept_ && kept_->held.cache ? kept_->held.cache->cachedLength() : 0;
}

std::size_t RetainedRuntime::enginesKept() const {
    std::lock_guard lock(mutex_);
    return enginesKept_;
}

void RetainedRuntime::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!kept_) {
            changed_.wait(lock, [&] { return stopping_ || kept_.has_value(); });
            continue;
        }
        const auto idleEnd = kept_->lastUse + options_.idleTimeout;
        changed_.wait_until(lock, std::min(idleEnd, Clock::now() + options_.pressureInterval));
        if (stopping_ || !kept_) continue;
        bool expired = Clock::now() >= kept_->lastUse + options_.idleTimeout;
        if (!expired) {
            lock.unlock();
            const bool pressed = options_.underPressure();
            lock.lock();
            expired = pressed;
        }
        if (expired && kept_) {
            std::optional<Kept> dropped;
            dropped.swap(kept_);
            lock.unlock();
            dropped.reset();
            lock.lock();
        }
    }
}

}  // namespace velmora::inference_service
