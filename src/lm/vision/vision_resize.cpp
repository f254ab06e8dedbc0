#include <algorithm>
#include <cmath>
#include <string>

#include "lm/error.h"
#include "lm/vision_encoder.h"
#include "vision/vision_tower.h"

namespace velmora::lm::vision {

namespace {

[[noreturn]] void invalidImage(const std::string& message) {
    throw LmError(ErrorFamily::message, ErrorKind::invalidArgument, message);
}

// Weights in fixed point with 22 fractional bits: 8-bit samples times them, summed, stay inside 32 bits.
constexpr int kFractionBits = 22;

// The bicubic kernel with a = -0.5, which keeps a ramp a ramp.
double cubic(double x) {
    constexpr double a = -0.5;
    x = std::abs(x);
    if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
    return 0.0;
}

// For each output sample along one axis: the input samples it reads and their weights.
struct AxisTaps {
    std::size_t span = 0;   // weights stored per output sample
    std::vector<int> first, count;
    std::vector<std::int32_t> weights;
};

double triangle(double x) {
    x = std::abs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

AxisTaps axisTaps(int in, int out, ResampleFilter filter) {
    const bool bicubic = filter == ResampleFilter::bicubic;
    const double scale = static_cast<double>(in) / out;
    const double stretch = std::max(scale, 1.0);   // shrinking widens the kernel, so every input counts
    const double support = (bicubic ? 2.0 : 1.0) * stretch;
    AxisTaps taps;
    taps.span = static_cast<std::size_t>(std::ceil(support)) * 2 + 1;
    taps.first.resize(static_cast<std::size_t>(out));
    taps.count.resize(static_cast<std::size_t>(out));
    taps.weights.assign(taps.span * static_cast<std::size_t>(out), 0);
    std::vector<double> w(taps.span);
    for (int o = 0; o < out; ++o) {
        const double center = (o + 0.5) * scale;
        const int low = std::max(0, static_cast<int>(center - support + 0.5));
        const int high = std::min(in, static_cast<int>(center + support + 0.5));
        double total = 0.0;
        for (int i = low; i < high; ++i) {
            const double x = (i - center + 0.5) / stretch;
            total += w[static_cast<std::size_t>(i - low)] = bicubic ? cubic(x) : triangle(x);
        }
        std::int32_t* fixed = taps.weights.data() + static_cast<std::size_t>(o) * taps.span;
        for (int i = low; i < high; ++i) {
            const double normalised = total != 0.0 ? w[static_cast<std::size_t>(i - low)] / total : 0.0;
            const double scaled = normalised * (1 << kFractionBits);
            fixed[i - low] = static_cast<std::int32_t>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
        }
        taps.first[static_cast<std::size_t>(o)] = low;
        taps.count[static_cast<std::size_t>(o)] = high - low;
    }
    return taps;
}

std::uint8_t toByte(std::int32_t sum) {
    return static_cast<std::uint8_t>(std::clamp(sum >> kFractionBits, 0, 255));
}

// Resamples along x: `rows` rows of `in` pixels become rows of taps.first.size() pixels.
std::vector<std::uint8_t> alongRows(const std::uint8_t* source, int in, int rows, const AxisTaps& taps,
                                    const std::atomic<bool>* cancelled) {
    const auto out = taps.first.size();
    std::vector<std::uint8_t> result(out * static_cast<std::size_t>(rows) * 3);
    for (std::size_t y = 0; y < static_cast<std::size_t>(rows); ++y) {
        throwIfCancelled(cancelled);
        const std::uint8_t* row = source + y * static_cast<std::size_t>(in) * 3;
        for (std::size_t o = 0; o < out; ++o) {
            const std::int32_t* w = taps.weights.data() + o * taps.span;
            const std::uint8_t* p = row + static_cast<std::size_t>(taps.first[o]) * 3;
            std::int32_t sum[3] = {1 << (kFractionBits - 1), 1 << (kFractionBits - 1), 1 << (kFractionBits - 1)};
            for (int i = 0; i < taps.count[o]; ++i, p += 3) {
                for (int c = 0; c < 3; ++c) sum[c] += p[c] * w[i];
            }
            for (int c = 0; c < 3; ++c) result[(y * out + o) * 3 + static_cast<std::size_t>(c)] = toByte(sum[c]);
        }
    }
    return result;
}

// Resamples along y: rows of `width` pixels become taps.first.size() rows.
std::vector<std::uint8_t> alongColumns(const std::uint8_t* source, int width, const AxisTaps& taps,
                                       const std::atomic<bool>* cancelled) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> result(rowBytes * taps.first.size());
    std::vector<std::int32_t> sum(rowBytes);
    for (std::size_t o = 0; o < taps.first.size(); ++o) {
        throwIfCancelled(cancelled);
        std::fill(sum.begin(), sum.end(), 1 << (kFractionBits - 1));
        const std::int32_t* w = taps.weights.data() + o * taps.span;
        for (int i = 0; i < taps.count[o]; ++i) {
            const std::uint8_t* row = source + static_cast<std::size_t>(taps.first[o] + i) * rowBytes;
            for (std::size_t b = 0; b < rowBytes; ++b) sum[b] += row[b] * w[i];
        }
        for (std::size_t b = 0; b < rowBytes; ++b) result[o * rowBytes + b] = toByte(sum[b]);
    }
    return result;
}

}  // namespace

PixelSize resizedSize(const ProjectorConfig& config, int width, int height, int tokenBudget) {
    if (width <= 0 || height <= 0) invalidImage("The image is empty.");
    if (tokenBudget < 1 || tokenBudget > kMaximumImageTokens) {
        invalidImage("The visual token budget must lie between 1 and " + std::to_string(kMaximumImageTokens) + ".");
    }
    const auto step = static_cast<int>(config.patchSize * config.poolKernel);
    const float stepF = static_cast<float>(step);
    const long long tokenArea = static_cast<long long>(step) * step;
    const long long most = tokenBudget * tokenArea;
    const long long least = std::min(kMinimumImageTokens, tokenBudget) * tokenArea;
    const auto nearest = [&](float v) { return std::max(step, static_cast<int>(std::round(v / stepF)) * step); };
    const auto down = [&](float v) { return std::max(step, static_cast<int>(std::floor(v / stepF)) * step); };
    const auto up = [&](float v) { return std::max(step, static_cast<int>(std::ceil(v / stepF)) * step); };
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const auto area = [](PixelSize s) { return static_cast<long long>(s.width) * s.height; };
    const auto shrunk = [&] {
        const float shrink = std::sqrt(h * w / static_cast<float>(most));
        return PixelSize{down(w / shrink), down(h / shrink)};
    };
    PixelSize size{nearest(w), nearest(h)};
    if (area(size) > most) {
        size = shrunk();
    } else if (area(size) < least) {
        const float grow = std::sqrt(static_cast<float>(least) / (h * w));
        size = {up(w * grow), up(h * grow)};
        // Rounding both sides up can overshoot a small budget.
        if (area(size) > most) size = shrunk();
    }
    // A very long, thin image keeps one row or column of tokens on its short side, which can leave the
    // long side over the budget: it is cut to the budget so the work stays bounded.
    const long long across = size.width / step, along = size.height / step;
    if (across * along > tokenBudget) {
        if (across >= along) size.width = static_cast<int>(std::max(1LL, tokenBudget / along)) * step;
        else size.height = static_cast<int>(std::max(1LL, tokenBudget / across)) * step;
    }
    return size;
}

RgbImage resizeBicubic(const RgbImage& image, int width, int height, const std::atomic<bool>* cancelled) {
    return resizeImage(image, width, height, ResampleFilter::bicubic, cancelled);
}

RgbImage resizeImage(const RgbImage& image, int width, int height, ResampleFilter filter,
                     const std::atomic<bool>* cancelled) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        invalidImage("The image's pixels do not match its size.");
    }
    if (width <= 0 || height <= 0) invalidImage("The image cannot be resized to nothing.");
    RgbImage result{width, height, {}};
    std::vector<std::uint8_t> across;
    const std::uint8_t* source = image.pixels.data();
    if (width != image.width) {
        across = alongRows(source, image.width, image.height, axisTaps(image.width, width, filter), cancelled);
        source = across.data();
    }
    if (height != image.height) {
        result.pixels = alongColumns(source, width, axisTaps(image.height, height, filter), cancelled);
    } else if (!across.empty()) {
        result.pixels = std::move(across);
    } else {
        result.pixels = image.pixels;
    }
    return result;
}

// The longer side meets the square's and the shorter one is rounded up, as the reference runtime
// sizes it (in single precision); the picture sits in the middle, on black.
RgbImage fitIntoSquare(const RgbImage& image, int side) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        invalidImage("The image's pixels do not match its size.");
    }
    if (side <= 0) invalidImage("The image cannot be resized to nothing.");
    if (image.width == side && image.height == side) return image;
    const float scale = std::min(static_cast<float>(side) / static_cast<float>(image.width),
                                 static_cast<float>(side) / static_cast<float>(image.height));
    const int width = std::clamp(static_cast<int>(std::ceil(static_cast<float>(image.width) * scale)), 1, side);
    const int height = std::clamp(static_cast<int>(std::ceil(static_cast<float>(image.height) * scale)), 1, side);
    const RgbImage inner = resizeImage(image, width, height, ResampleFilter::bilinear);
    const auto s = static_cast<std::size_t>(side);
    RgbImage result{side, side, std::vector<std::uint8_t>(s * s * 3, 0)};
    const auto left = static_cast<std::size_t>((side - width) / 2), top = static_cast<std::size_t>((side - height) / 2);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        std::copy_n(inner.pixels.data() + y * rowBytes, rowBytes, result.pixels.data() + ((top + y) * s + left) * 3);
    }
    return result;
}

}  // namespace velmora::lm::vision
