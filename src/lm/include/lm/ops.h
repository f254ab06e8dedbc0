#pragma once
#include <cstddef>
#include <span>
#include <vector>

namespace velmora::lm {

// Element-wise and normalisation steps of the forward pass (cheap next to the matrix products).
void rmsNorm(std::span<float> x, std::span<const float> weight, float epsilon);
void rmsNormPlain(std::span<float> x, float epsilon);   // without a weight
void softmax(std::span<float> x);
// The index of the largest value, the lowest one on a tie; NaN is never preferred to a number. 0 when
// x is empty or holds only NaN.
std::size_t largestIndex(std::span<const float> x);
void softCap(std::span<float> x, float cap);   // tanh(x / cap) * cap
float silu(float x);
float geluTanh(float x);
// The plain loops behind the kernel tables' versions (see Kernels::expSum and ::gatedActivation).
float expShiftedSum(float* x, std::size_t n, float shift);
void applyGatedActivation(float* gate, const float* up, std::size_t n, bool gelu);
void addInPlace(std::span<float> x, std::span<const float> y);
void scaleInPlace(std::span<float> x, float factor);
// Keeps what lies above mean + multiplier * standard deviation (sample), shifted down by that cut.
void sparsify(std::span<float> x, float multiplier);
// Euclidean length.
float magnitude(std::span<const float> x);

enum class RopeLayout { adjacentPairs, halves };

// YaRN context extension: pairs below `low` keep their trained angle, pairs above `high` take the
// interpolated one (times freqScale), with a linear ramp between them.
struct YarnScaling {
    bool enabled = false;
    float low = 0.0f;
    float high = 0.0f;
};

// Rotary position embedding of one head in place. Pair i of the first `dims` values turns by
// position * freqScale * base^(-2i/dims) / factors[i] (factors empty: 1; YaRN mixes in the unscaled
// angle), its sine and cosine times `magnitude`.
struct Rope {
    RopeLayout layout = RopeLayout::halves;
    std::size_t dims = 0;
    float base = 10000.0f;
    float freqScale = 1.0f;
    float magnitude = 1.0f;
    std::span<const float> factors;
    YarnScaling yarn;
};
struct RopeAngles {
    std::vector<float> cosines, sines;   // one per pair
};
// Angles for one position, shared by every head of a layer.
void ropeAngles(const Rope& rope, std::size_t position, RopeAngles& angles);
void applyRope(const Rope& rope, const RopeAngles& angles, std::span<float> head);

}  // namespace velmora::lm
