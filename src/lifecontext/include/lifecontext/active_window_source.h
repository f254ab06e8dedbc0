#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Which application is in front, and word when that changes. On X11 it follows the root
// window's _NET_ACTIVE_WINDOW through xcb; a desktop that gives no way has no source.
namespace velmora::lifecontext {

struct ActiveApplication {
    std::string name;  // WM_CLASS class ("Firefox")
    std::optional<std::string> identifier;  // WM_CLASS instance ("firefox"); absent when the window has none
    std::optional<long> pid;
    bool operator==(const ActiveApplication&) const = default;
};

class ActiveWindowSource {
public:
    using Listener = std::function<void(std::optional<ActiveApplication>)>;
    virtual ~ActiveWindowSource() = default;
    virtual std::optional<ActiveApplication> frontmostApplication() = 0;
    // The listener is called on the source's own thread after each change, until stopObserving.
    virtual void startObserving(Listener listener) = 0;
    virtual void stopObserving() = 0;
};

// The reason shown when the desktop gives no way to know the active window.
inline constexpr const char* kActivityUnavailableMessage =
    "Activity rhythm needs an X11 desktop session; this desktop does not tell applications which window is active.";

// The X11 source, or nullptr on Wayland or without a display.
std::unique_ptr<ActiveWindowSource> makeX11ActiveWindowSource();

// Calls a function every interval on its own thread until cancelled.
class CheckpointTimer {
public:
    virtual ~CheckpointTimer() = default;
    // Replaces any earlier schedule.
    virtual void scheduleRepeating(std::chrono::seconds interval, std::function<void()> action) = 0;
    virtual void cancel() = 0;
};
std::unique_ptr<CheckpointTimer> makeThreadCheckpointTimer();

}  // namespace velmora::lifecontext
