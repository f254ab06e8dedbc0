#include "platform/user_defaults.h"

#include <chrono>
#include <exception>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/xdg.h"

namespace velmora::platform {
namespace fs = std::filesystem;
using nlohmann::ordered_json;

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    document_ = readStored();
}

UserDefaults::~UserDefaults() {
    if (writer_.joinable()) {
        writer_.request_stop();
        writer_.join();
    }
    flush();
}

fs::path UserDefaults::standardFile() { return xdg::preferencesFolder() / "defaults.json"; }

ordered_json UserDefaults::readStored() {
    std::error_code ec;
    if (!fs::exists(file_, ec)) return ordered_json::object();
    const std::string text = readFile(file_);
    ordered_json parsed = ordered_json::parse(text, nullptr, false);
    if (parsed.is_object()) return parsed;
    // Keep the damaged file for the user instead of overwriting it with the next change.
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    fs::path aside = file_;
    aside += ".damaged-" + std::to_string(stamp);
    fs::rename(file_, aside);
    std::lock_guard lock(damagedMutex_);
    damagedMovedTo_ = aside;
    return ordered_json::object();
}

void UserDefaults::write(const ordered_json& document) {
    createPrivateDirectories(file_.parent_path());
    writeFileAtomically(file_, document.dump(2) + "\n");
}

namespace {

void apply(ordered_json& document, const std::string& key, const std::optional<ordered_json>& value) {
    if (value) {
        document[key] = *value;
    } else {
        document.erase(key);
    }
}

}  // namespace

void UserDefaults::applyQueued(ordered_json& document) const {
    for (const auto& queued : queued_) apply(document, queued.key, queued.value);
}

void UserDefaults::change(std::string_view key, std::optional<ordered_json> value) {
    std::lock_guard file(fileMutex_);
    std::unique_lock lock(mutex_);
    // Another instance's keys are kept, and so are the changes still queued here.
    ordered_json next = readStored();
    applyQueued(next);
    if (!value && !next.contains(key)) {
        document_ = std::move(next);
        return;
    }
    apply(next, std::string(key), value);
    write(next);
    document_ = std::move(next);
}

void UserDefaults::set(std::string_view key, ordered_json value, PreferenceWrite write) {
    if (write == PreferenceWrite::soon) {
        queue(key, std::move(value));
    } else {
        change(key, std::move(value));
    }
}

void UserDefaults::remove(std::string_view key) { change(key, std::nullopt); }

void UserDefaults::queue(std::string_view key, ordered_json value) {
    std::lock_guard lock(mutex_);
    apply(document_, std::string(key), value);
    queued_.push_back({++lastSequence_, std::string(key), std::move(value)});
    if (!writer_.joinable()) writer_ = std::jthread([this](std::stop_token stop) { writeQueued(std::move(stop)); });
    wake_.notify_one();
}

bool UserDefaults::writeQueuedOnce(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t upTo = lastSequence_;
    writing_ = true;
    lock.unlock();
    std::optional<ordered_json> written;
    {
        std::lock_guard file(fileMutex_);
        try {
            ordered_json next = readStored();
            {
                std::lock_guard again(mutex_);
                applyQueued(next);
            }
            write(next);
            written = std::move(next);
        } catch (const std::exception&) {
        }
        lock.lock();
    }
    writing_ = false;
    lastWriteFailed_ = !written;
    settled_.notify_all();
    if (!written) return false;
    std::erase_if(queued_, [&](const Queued& queued) { return queued.sequence <= upTo; });
    document_ = std::move(*written);
    applyQueued(document_);
    return true;
}

void UserDefaults::writeQueued(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    std::uint64_t failedAt = 0;
    while (wake_.wait(lock, stop, [&] { return !queued_.empty() && lastSequence_ > failedAt; })) {
        const std::uint64_t upTo = lastSequence_;
        // A failed write is tried again with the next change, not in a loop.
        failedAt = writeQueuedOnce(lock) ? 0 : upTo;
    }
}

bool UserDefaults::flush() {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return !writing_; });
    if (queued_.empty()) return !lastWriteFailed_;
    return writeQueuedOnce(lock);
}

std::optional<ordered_json> UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = document_.find(key);
    if (it == document_.end()) return std::nullopt;
    return *it;
}

std::optional<std::string> UserDefaults::data(std::string_view key) const {
    return string(key);
}

void UserDefaults::setData(std::string_view key, std::string_view bytes, PreferenceWrite write) {
    ordered_json text = std::string(bytes);
    // Refuse what could not be written back as JSON text, before touching the file or the queue.
    (void)text.dump();
    set(key, std::move(text), write);
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<fs::path> UserDefaults::damagedFileMovedTo() const {
    std::lock_guard lock(damagedMutex_);
    return damagedMovedTo_;
}

}  // namespace velmora::platform
