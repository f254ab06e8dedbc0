#include "vision/feature_maps.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>

#include "lm/attention.h"
#include "lm/ops.h"

namespace velmora::lm::vision {

namespace {

// Input pixels before the first output pixel's window starts, on one axis.
std::size_t paddingBefore(std::size_t side, std::size_t kernel, std::size_t stride) {
    if (stride == 1) return kernel / 2;
    const std::size_t out = convolvedSide(side, kernel, stride);
    const std::size_t reach = (out - 1) * stride + kernel;
    return reach > side ? (reach - side) / 2 : 0;
}

}  // namespace

std::unique_ptr<float[]> SpareBuffers::take(std::size_t values, std::size_t& capacity) {
    auto best = spare_.end();
    for (auto it = spare_.begin(); it != spare_.end(); ++it) {
        if (it->first >= values && (best == spare_.end() || it->first < best->first)) best = it;
    }
    if (best == spare_.end()) {
        capacity = values;
        return std::make_unique_for_overwrite<float[]>(values);
    }
    capacity = best->first;
    std::unique_ptr<float[]> buffer = std::move(best->second);
    spare_.erase(best);
    return buffer;
}

void SpareBuffers::give(float* buffer, std::size_t capacity) noexcept {
    std::unique_ptr<float[]> owned(buffer);
    try {
        spare_.emplace_back(capacity, std::move(owned));
    } catch (const std::bad_alloc&) {
        // No room to keep it: the buffer is freed instead.
    }
}

void GiveBack::operator()(float* buffer) const {
    if (spares != nullptr) spares->give(buffer, capacity);
    else delete[] buffer;
}

FeatureMap::FeatureMap(std::size_t width, std::size_t height, std::size_t channels)
    : width_(width), height_(height), channels_(channels),
      values_(std::make_unique_for_overwrite<float[]>(width * height * channels).release(), GiveBack{}) {}

FeatureMap::FeatureMap(std::size_t width, std::size_t height, std::size_t channels, SpareBuffers& spares)
    : width_(width), height_(height), channels_(channels) {
    std::size_t capacity = 0;
    float* buffer = spares.take(width * height * channels, capacity).release();
    values_ = std::unique_ptr<float[], GiveBack>(buffer, GiveBack{&spares, capacity});
}

std::size_t convolvedSide(std::size_t side, std::size_t kernel, std::size_t stride) {
    if (stride == 1) return side + 2 * (kernel / 2) + 1 - kernel;
    return (side + stride - 1) / stride;
}

FeatureMap FeatureMapSteps::pointwise(const WeightMatrix& weights, const FeatureMap& in) {
    FeatureMap out = make(in.width(), in.height(), weights.rows);
    const MatrixProductJob job{&weights, out.data(), weights.rows};
    multiplyMatrices(pool_, kernels(), std::span(&job, 1), in.data(), in.channels(), in.pixels(), scratch_);
    return out;
}

FeatureMap FeatureMapSteps::dense(const DenseConvolution& conv, const FeatureMap& in, std::size_t stride) {
    const std::size_t k = conv.kernel, channels = in.channels(), columns = channels * k * k;
    const std::size_t width = convolvedSide(in.width(), k, stride), height = convolvedSide(in.height(), k, stride);
    const std::size_t left = paddingBefore(in.width(), k, stride), top = paddingBefore(in.height(), k, stride);
    FeatureMap out = make(width, height, conv.weights.rows);
    const std::size_t chunk = unrolledPixels(columns);
    for (std::size_t first = 0; first < out.pixels(); first += chunk) {
        const std::size_t count = std::min(chunk, out.pixels() - first);
        columns_.resize(count * columns);
        // Each output pixel's window as one row, in the weights' order; pixels outside the map are zero.
        pool_.parallelFor(count, [&](std::size_t i) {
            const std::size_t oy = (first + i) / width, ox = (first + i) % width;
            float* row = columns_.data() + i * columns;
            for (std::size_t c = 0; c < channels; ++c) {
                for (std::size_t ky = 0; ky < k; ++ky) {
                    const std::size_t y = oy * stride + ky;
                    for (std::size_t kx = 0; kx < k; ++kx) {
                        const std::size_t x = ox * stride + kx;
                        const bool inside = y >= top && y - top < in.height() && x >= left && x - left < in.width();
                        row[(c * k + ky) * k + kx] = inside ? in.pixel((y - top) * in.width() + x - left)[c] : 0.0f;
                    }
                }
            }
        });
        const MatrixProductJob job{&conv.weights, out.pixel(first), out.channels()};
        multiplyMatrices(pool_, kernels(), std::span(&job, 1), columns_.data(), columns, count, scratch_);
    }
    return out;
}

FeatureMap FeatureMapSteps::depthwise(const DepthwiseConvolution& conv, const FeatureMap& in, std::size_t stride) {
    const std::size_t k = conv.kernel, channels = in.channels();
    const std::size_t width = convolvedSide(in.width(), k, stride), height = convolvedSide(in.height(), k, stride);
    const std::size_t left = paddingBefore(in.width(), k, stride), top = paddingBefore(in.height(), k, stride);
    FeatureMap out = make(width, height, channels);
    pool_.parallelFor(height, [&](std::size_t oy) {
        for (std::size_t ox = 0; ox < width; ++ox) {
            float* sum = out.pixel(oy * width + ox);
            std::fill_n(sum, channels, 0.0f);
            for (std::size_t ky = 0; ky < k; ++ky) {
                const std::size_t y = oy * stride + ky;
                if (y < top || y - top >= in.height()) continue;
                for (std::size_t kx = 0; kx < k; ++kx) {
                    const std::size_t x = ox * stride + kx;
                    if (x < left || x - left >= in.width()) continue;
                    const float* source = in.pixel((y - top) * in.width() + x - left);
                    const float* tap = conv.taps.data() + (ky * k + kx) * channels;
                    for (std::size_t c = 0; c < channels; ++c) sum[c] += tap[c] * source[c];
                }
            }
        }
    });
    return out;
}

FeatureMap FeatureMapSteps::copy(const FeatureMap& in) {
    FeatureMap out = make(in.width(), in.height(), in.channels());
    pool_.parallelFor(in.height(), [&](std::size_t y) {
        const std::size_t row = in.width() * in.channels();
        std::copy_n(in.data() + y * row, row, out.data() + y * row);
    });
    return out;
}

FeatureMap FeatureMapSteps::normalised(const FeatureMap& in, const std::vector<float>& weights) {
    FeatureMap out = copy(in);
    normalise(out, weights);
    return out;
}

void FeatureMapSteps::normalise(FeatureMap& map, const std::vector<float>& weights) {
    if (weights.empty()) return;
    pool_.parallelFor(map.pixels(), [&](std::size_t p) { rmsNorm(std::span(map.pixel(p), map.channels()), weights, epsilon_); });
}

void FeatureMapSteps::gelu(FeatureMap& map) {
    // The gated activation with a gate of ones: its vector code, GELU's tanh form.
    if (ones_.size() < map.channels()) ones_.assign(map.channels(), 1.0f);
    const Kernels& k = kernels();
    pool_.parallelFor(map.pixels(), [&](std::size_t p) { k.gatedActivation(map.pixel(p), ones_.data(), map.channels(), true); });
}

void FeatureMapSteps::scaleChannels(FeatureMap& map, const std::vector<float>& factors) {
    if (factors.empty()) return;
    pool_.parallelFor(map.pixels(), [&](std::size_t p) {
        float* row = map.pixel(p);
        for (std::size_t c = 0; c < map.channels(); ++c) row[c] *= factors[c];
    });
}

void FeatureMapSteps::addChannels(FeatureMap& map, const std::vector<float>& terms) {
    if (terms.empty()) return;
    pool_.parallelFor(map.pixels(), [&](std::size_t p) { addInPlace(std::span(map.pixel(p), map.channels()), terms); });
}

void FeatureMapSteps::add(FeatureMap& map, const FeatureMap& other) {
    pool_.parallelFor(map.pixels(), [&](std::size_t p) {
        addInPlace(std::span(map.pixel(p), map.channels()), std::span(other.pixel(p), map.channels()));
    });
}

FeatureMap FeatureMapSteps::upsample(const FeatureMap& in, std::size_t factor) {
    FeatureMap out = make(in.width() * factor, in.height() * factor, in.channels());
    pool_.parallelFor(out.height(), [&](std::size_t y) {
        for (std::size_t x = 0; x < out.width(); ++x) {
            std::copy_n(in.pixel((y / factor) * in.width() + x / factor), in.channels(), out.pixel(y * out.width() + x));
        }
    });
    return out;
}

FeatureMap FeatureMapSteps::concatenate(const std::vector<const FeatureMap*>& maps) {
    std::size_t channels = 0;
    for (const FeatureMap* m : maps) channels += m->channels();
    FeatureMap out = make(maps.front()->width(), maps.front()->height(), channels);
    pool_.parallelFor(out.pixels(), [&](std::size_t p) {
        float* row = out.pixel(p);
        for (const FeatureMap* m : maps) row = std::copy_n(m->pixel(p), m->channels(), row);
    });
    return out;
}

FeatureMap FeatureMapSteps::averagePool(const FeatureMap& in, std::size_t factor) {
    FeatureMap out = make(in.width() / factor, in.height() / factor, in.channels());
    const float share = 1.0f / static_cast<float>(factor * factor);
    pool_.parallelFor(out.height(), [&](std::size_t y) {
        for (std::size_t x = 0; x < out.width(); ++x) {
            float* sum = out.pixel(y * out.width() + x);
            std::fill_n(sum, out.channels(), 0.0f);
            for (std::size_t dy = 0; dy < factor; ++dy) {
                for (std::size_t dx = 0; dx < factor; ++dx) {
                    const float* source = in.pixel((y * factor + dy) * in.width() + x * factor + dx);
                    for (std::size_t c = 0; c < out.channels(); ++c) sum[c] += source[c];
                }
            }
            scaleInPlace(std::span(sum, out.channels()), share);
        }
    });
    return out;
}

FeatureMap FeatureMapSteps::attend(const FeatureMap& queries, const FeatureMap& keys, const FeatureMap& values,
                                   std::size_t heads) {
    const std::size_t d = keys.channels(), n = queries.pixels(), m = keys.pixels(), width = queries.channels();
    FeatureMap scaled = make(queries.width(), queries.height(), width);
    const float factor = 1.0f / std::sqrt(static_cast<float>(d));
    pool_.parallelFor(n, [&](std::size_t p) {
        for (std::size_t i = 0; i < width; ++i) scaled.pixel(p)[i] = queries.pixel(p)[i] * factor;
    });
    FeatureMap out = make(queries.width(), queries.height(), width);
    // Every query sees every key: the unmasked tiles show a query the positions before the chunk's end,
    // so each chunk of at most m queries is placed to end at the last key.
    for (std::size_t first = 0; first < n; first += m) {
        const std::size_t count = std::min(m, n - first);
        const AttentionProblem problem{scaled.pixel(first), width, count, m - count, keys.data(), d, values.data(), d,
                                       heads, 1, d, d, 0, 0.0f, out.pixel(first), width};
        attendByTiles(pool_, kernels(), problem, AttentionMask::none);
    }
    return out;
}

}  // namespace velmora::lm::vision
