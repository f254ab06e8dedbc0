#pragma once
// Feature maps and the convolutional steps of Gemma 3n's vision tower, on the runtime's products and
// thread pool. Maps keep channels last: each pixel is a row of values, so a 1x1 convolution is one
// matrix product over the pixels and a norm over channels reads one row.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "lm/kernels.h"
#include "lm/matrix_product.h"
#include "lm/thread_pool.h"

namespace velmora::lm::vision {

// Buffers the maps of one run give back when they are dropped and the next maps are made from: a fresh
// buffer of some tens of megabytes costs a page fault per page on its first writes.
class SpareBuffers {
public:
    // The smallest spare buffer of at least `values` floats, else a new one; `capacity` receives its size.
    std::unique_ptr<float[]> take(std::size_t values, std::size_t& capacity);
    void give(float* buffer, std::size_t capacity) noexcept;

private:
    std::vector<std::pair<std::size_t, std::unique_ptr<float[]>>> spare_;
};

// Frees a map's buffer, or gives it back to the spares it came from.
struct GiveBack {
    SpareBuffers* spares = nullptr;
    std::size_t capacity = 0;
    void operator()(float* buffer) const;
};

// Values left unset on allocation: every step writes each value before it is read.
class FeatureMap {
public:
    FeatureMap() = default;
    FeatureMap(std::size_t width, std::size_t height, std::size_t channels);
    // A map on a buffer from `spares`, given back to them when the map is dropped; they must outlive it.
    FeatureMap(std::size_t width, std::size_t height, std::size_t channels, SpareBuffers& spares);
    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t channels() const { return channels_; }
    std::size_t pixels() const { return width_ * height_; }
    float* data() { return values_.get(); }
    const float* data() const { return values_.get(); }
    float* pixel(std::size_t index) { return values_.get() + index * channels_; }
    const float* pixel(std::size_t index) const { return values_.get() + index * channels_; }

private:
    std::size_t width_ = 0, height_ = 0, channels_ = 0;
    std::unique_ptr<float[], GiveBack> values_;
};

// The output side of a convolution: with stride 1 the input's (padded by kernel / 2 on both sides);
// with a larger stride the input's divided and rounded up, padded as needed with the odd pixel after.
std::size_t convolvedSide(std::size_t side, std::size_t kernel, std::size_t stride);

// Values of a dense convolution's windows unrolled at once: enough pixels for the products to run in
// tiles, few enough that the unrolled rows stay some megabytes.
constexpr std::size_t kUnrolledValues = std::size_t{1} << 21;
// Pixels a dense convolution unrolls at once when its windows are `columns` values each.
inline std::size_t unrolledPixels(std::size_t columns) { return kUnrolledValues / columns > 64 ? kUnrolledValues / columns : 64; }

// A dense convolution as a matrix: a row per output channel, its columns input channel by kernel row
// by kernel column, as the file stores it.
struct DenseConvolution {
    WeightMatrix weights;
    std::size_t kernel = 1;
};

// A convolution of each channel by its own kernel: taps[(row * kernel + column) * channels + channel].
struct DepthwiseConvolution {
    std::vector<float> taps;
    std::size_t kernel = 0, channels = 0;
};

class FeatureMapSteps {
public:
    FeatureMapSteps(ThreadPool& pool, float epsilon) : pool_(pool), epsilon_(epsilon) {}

    // A 1x1 convolution: every pixel's row times the matrix.
    FeatureMap pointwise(const WeightMatrix& weights, const FeatureMap& in);
    FeatureMap dense(const DenseConvolution& conv, const FeatureMap& in, std::size_t stride);
    FeatureMap depthwise(const DepthwiseConvolution& conv, const FeatureMap& in, std::size_t stride);
    FeatureMap copy(const FeatureMap& in);
    // RMS norm over each pixel's channels, times the weights; nothing when there are none.
    void normalise(FeatureMap& map, const std::vector<float>& weights);
    FeatureMap normalised(const FeatureMap& in, const std::vector<float>& weights);
    void gelu(FeatureMap& map);
    // Each pixel's channels times the factors; nothing when there are none.
    void scaleChannels(FeatureMap& map, const std::vector<float>& factors);
    // Each pixel's channels plus the terms; nothing when there are none.
    void addChannels(FeatureMap& map, const std::vector<float>& terms);
    void add(FeatureMap& map, const FeatureMap& other);
    // Each pixel repeated factor x factor times.
    FeatureMap upsample(const FeatureMap& in, std::size_t factor);
    // The maps' channels side by side, pixel by pixel (all the same size).
    FeatureMap concatenate(const std::vector<const FeatureMap*>& maps);
    // The mean of each factor x factor square.
    FeatureMap averagePool(const FeatureMap& in, std::size_t factor);
    // Multi-query attention: `heads` query heads of headDim values per query pixel over one key and one
    // value head per key pixel; the result has the queries' layout.
    FeatureMap attend(const FeatureMap& queries, const FeatureMap& keys, const FeatureMap& values, std::size_t heads);

private:
    FeatureMap make(std::size_t width, std::size_t height, std::size_t channels) {
        return FeatureMap(width, height, channels, spares_);
    }

    SpareBuffers spares_;   // before the maps that use it, in every run
    ThreadPool& pool_;
    float epsilon_;
    MatrixProductScratch scratch_;
    std::vector<float> ones_, columns_;
};

}  // namespace velmora::lm::vision
