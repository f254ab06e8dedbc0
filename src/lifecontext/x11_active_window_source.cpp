#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "lifecontext/active_window_source.h"

namespace velmora::lifecontext {
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return a;
}

class X11ActiveWindowSource final : public ActiveWindowSource {
public:
    X11ActiveWindowSource(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        activeWindow_ = atom(connection_, "_NET_ACTIVE_WINDOW");
        pid_ = atom(connection_, "_NET_WM_PID");
    }
    ~X11ActiveWindowSource() override {
        stopObserving();
        if (wake_ >= 0) close(wake_);
        xcb_disconnect(connection_);
    }

    std::optional<ActiveApplication> frontmostApplication() override {
        std::lock_guard lock(queryMutex_);
        return query();
    }

    void startObserving(Listener listener) override {
        stopObserving();
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        running_ = true;
        thread_ = std::thread([this, listener = std::move(listener)] { loop(listener); });
    }

    void stopObserving() override {
        if (!thread_.joinable()) return;
        running_ = false;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
        thread_.join();
        uint64_t drain;
        [[maybe_unused]] const auto read = ::read(wake_, &drain, sizeof drain);
    }

private:
    std::optional<std::string> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, std::size_t maxBytes) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, static_cast<uint32_t>(maxBytes / 4)), nullptr);
        if (!reply) return std::nullopt;
        std::optional<std::string> out;
        const int length = xcb_get_property_value_length(reply);
        if (length > 0) out = std::string(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<std::size_t>(length));
        free(reply);
        return out;
    }

    // Only the window's class and process are read; never its title.
    std::optional<ActiveApplication> query() {
        const auto active = property(root_, activeWindow_, XCB_ATOM_WINDOW, 4);
        if (!active || active->size() < 4) return std::nullopt;
        xcb_window_t window;
        std::memcpy(&window, active->data(), 4);
        if (window == XCB_WINDOW_NONE) return std::nullopt;
        const auto wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1024);
        if (!wmClass) return std::nullopt;
        const std::string_view both(*wmClass);
        const auto nul = both.find('\0');
        const std::string instance(both.substr(0, nul));
        std::string className = nul == std::string_view::npos ? std::string() : std::string(both.substr(nul + 1));
        if (const auto end = className.find('\0'); end != std::string::npos) className.resize(end);
        ActiveApplication app;
        app.name = className.empty() ? instance : className;
        if (!instance.empty()) app.identifier = instance;
        if (const auto pid = property(window, pid_, XCB_ATOM_CARDINAL, 4); pid && pid->size() >= 4) {
            uint32_t value;
            std::memcpy(&value, pid->data(), 4);
            app.pid = static_cast<long>(value);
        }
        return app;
    }

    void loop(const Listener& listener) {
        pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_, POLLIN, 0}};
        while (running_) {
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) break;
            bool changed = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                    reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == activeWindow_)
                    changed = true;
                free(event);
            }
            if (xcb_connection_has_error(connection_)) break;
            if (changed) {
                std::optional<ActiveApplication> app;
                {
                    std::lock_guard lock(queryMutex_);
                    app = query();
                }
                listener(app);
            }
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    int wake_;
    xcb_atom_t activeWindow_ = XCB_ATOM_NONE, pid_ = XCB_ATOM_NONE;
    std::mutex queryMutex_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

class ThreadCheckpointTimer final : public CheckpointTimer {
public:
    ~ThreadCheckpointTimer() override { cancel(); }
    void scheduleRepeating(std::chrono::seconds interval, std::function<void()> action) override {
        cancel();
        thread_ = std::jthread([this, interval, action = std::move(action)](std::stop_token stop) {
            std::unique_lock lock(mutex_);
            while (!stop.stop_requested()) {
                if (wake_.wait_for(lock, stop, interval, [] { return false; })) break;
                if (stop.stop_requested()) break;
                lock.unlock();
                action();
                lock.lock();
            }
        });
    }
    void cancel() override {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

}  // namespace

std::unique_ptr<ActiveWindowSource> makeX11ActiveWindowSource() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (session && std::string_view(session) == "wayland") return nullptr;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11ActiveWindowSource>(connection, it.data->root);
}

std::unique_ptr<CheckpointTimer> makeThreadCheckpointTimer() { return std::make_unique<ThreadCheckpointTimer>(); }

}  // namespace velmora::lifecontext
