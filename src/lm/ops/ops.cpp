#include "lm/ops.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

namespace velmora::lm {

namespace {

// The sum of squares in double precision, in eight independent sums: a decoded token normalises a few
// hundred vectors one after another, and one long chain of additions made each wait on the last.
double sumOfSquares(std::span<const float> x) {
    double sums[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= x.size(); i += 8) {
        for (std::size_t k = 0; k < 8; ++k) sums[k] += static_cast<double>(x[i + k]) * x[i + k];
    }
    for (; i < x.size(); ++i) sums[0] += static_cast<double>(x[i]) * x[i];
    return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
}

float inverseRms(std::span<const float> x, float epsilon) {
    return 1.0f / std::sqrt(static_cast<float>(sumOfSquares(x) / static_cast<double>(x.size())) + epsilon);
}

}  // namespace

void rmsNorm(std::span<float> x, std::span<const float> weight, float epsilon) {
    const float scale = inverseRms(x, epsilon);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = x[i] * scale * weight[i];
}

void rmsNormPlain(std::span<float> x, float epsilon) {
    const float scale = inverseRms(x, epsilon);
    for (float& v : x) v *= scale;
}

std::size_t largestIndex(std::span<const float> x) {
    // Eight running maxima first, then the first index that holds the largest: no branch per value.
    float maxima[8];
    std::fill(std::begin(maxima), std::end(maxima), -std::numeric_limits<float>::infinity());
    std::size_t i = 0;
    for (; i + 8 <= x.size(); i += 8) {
        for (std::size_t k = 0; k < 8; ++k) maxima[k] = x[i + k] > maxima[k] ? x[i + k] : maxima[k];
    }
    for (; i < x.size(); ++i) maxima[0] = x[i] > maxima[0] ? x[i] : maxima[0];
    const float largest = *std::max_element(std::begin(maxima), std::end(maxima));
    for (std::size_t j = 0; j < x.size(); ++j) {
        if (x[j] == largest) return j;
    }
    return 0;   // empty, or only NaN
}

void softmax(std::span<float> x) {
    const float maximum = *std::max_element(x.begin(), x.end());
    double sum = 0.0;
    for (float& v : x) {
        v = std::exp(v - maximum);
        sum += v;
    }
    const float inverse = static_cast<float>(1.0 / sum);
    for (float& v : x) v *= inverse;
}

void softCap(std::span<float> x, float cap) {
    for (float& v : x) v = std::tanh(v / cap) * cap;
}

float silu(float x) { return x / (1.0f + std::exp(-x)); }

float geluTanh(float x) {
    constexpr float k = 0.7978845608028654f;  // sqrt(2 / pi)
    return 0.5f * x * (1.0f + std::tanh(k * (x + 0.044715f * x * x * x)));
}

float expShiftedSum(float* x, std::size_t n, float shift) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) sum += (x[i] = std::exp(x[i] - shift));
    return sum;
}

void applyGatedActivation(float* gate, const float* up, std::size_t n, bool gelu) {
    for (std::size_t i = 0; i < n; ++i) gate[i] = (gelu ? geluTanh(gate[i]) : silu(gate[i])) * up[i];
}

void addInPlace(std::span<float> x, std::span<const float> y) {
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += y[i];
}

void scaleInPlace(std::span<float> x, float factor) {
    for (float& v : x) v *= factor;
}

void sparsify(std::span<float> x, float multiplier) {
    if (x.size() < 2) return;
    double sum = 0.0;
    for (float v : x) sum += v;
    const double mean = sum / static_cast<double>(x.size());
    double squares = 0.0;
    for (float v : x) squares += (v - mean) * (v - mean);
    const auto cut = static_cast<float>(mean + multiplier * std::sqrt(squares / static_cast<double>(x.size() - 1)));
    for (float& v : x) v = std::max(0.0f, v - cut);
}

float magnitude(std::span<const float> x) {
    double sum = 0.0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(sum));
}

void ropeAngles(const Rope& rope, std::size_t position, RopeAngles& angles) {
    const std::size_t half = rope.dims / 2;
    angles.cosines.resize(half);
    angles.sines.resize(half);
    for (std::size_t i = 0; i < half; ++i) {
        double trained = static_cast<double>(position) *
                         std::pow(static_cast<double>(rope.base), -2.0 * static_cast<double>(i) / static_cast<double>(rope.dims));
        if (!rope.factors.empty()) trained /= rope.factors[i];
        double theta = trained * rope.freqScale;
        if (rope.yarn.enabled) {
            const double ramp = std::clamp((static_cast<double>(i) - rope.yarn.low) /
                                               std::max(0.001, static_cast<double>(rope.yarn.high) - rope.yarn.low),
                                           0.0, 1.0);
            theta = theta * ramp + trained * (1.0 - ramp);
        }
        angles.cosines[i] = static_cast<float>(std::cos(theta)) * rope.magnitude;
        angles.sines[i] = static_cast<float>(std::sin(theta)) * rope.magnitude;
    }
}

void applyRope(const Rope& rope, const RopeAngles& angles, std::span<float> head) {
    const std::size_t half = rope.dims / 2;
    for (std::size_t i = 0; i < half; ++i) {
        const std::size_t a = rope.layout == RopeLayout::adjacentPairs ? 2 * i : i;
        const std::size_t b = rope.layout == RopeLayout::adjacentPairs ? 2 * i + 1 : i + half;
        const float x0 = head[a], x1 = head[b];
        head[a] = x0 * angles.cosines[i] - x1 * angles.sines[i];
        head[b] = x0 * angles.sines[i] + x1 * angles.cosines[i];
    }
}

}  // namespace velmora::lm
