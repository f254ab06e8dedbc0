// The per-kind clock behind nn::layerSeconds.
#include <atomic>
#include <chrono>

#include "float_path.h"

namespace velmora::images::nn {
namespace {

std::atomic<bool> timing{false};
std::array<std::atomic<std::int64_t>, kLayerKinds> nanoseconds{};
thread_local detail::LayerTimer* innermost = nullptr;

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void setLayerTiming(bool on) { timing.store(on); }

std::array<double, kLayerKinds> layerSeconds() {
    std::array<double, kLayerKinds> seconds{};
    for (std::size_t i = 0; i < kLayerKinds; ++i) seconds[i] = double(nanoseconds[i].load()) / 1e9;
    return seconds;
}

const char* layerKindName(LayerKind kind) {
    switch (kind) {
    case LayerKind::convolution: return "convolution";
    case LayerKind::attention: return "attention";
    case LayerKind::linear: return "linear";
    case LayerKind::normsAndElementwise: return "norms and element-wise";
    case LayerKind::layoutChanges: return "layout changes and copies";
    }
    return "?";
}

namespace detail {

LayerTimer::LayerTimer(LayerKind kind) : kind_(kind), on_(timing.load(std::memory_order_relaxed)) {
    if (!on_) return;
    outer_ = innermost;
    innermost = this;
    started_ = now();
}

LayerTimer::~LayerTimer() {
    if (!on_) return;
    const std::int64_t spent = now() - started_;
    nanoseconds[std::size_t(kind_)].fetch_add(spent - inner_, std::memory_order_relaxed);
    if (outer_) outer_->inner_ += spent;
    innermost = outer_;
}

}  // namespace detail
}  // namespace velmora::images::nn
