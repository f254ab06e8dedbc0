#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::lm {

struct SamplingParameters {
    int topK = 40;              // <= 0: the whole vocabulary
    float topP = 0.95f;         // >= 1: no nucleus cut
    float temperature = 0.8f;   // <= 0: greedy
    std::uint64_t seed = 0;
};

// Picks the next token from logits: temperature, then top-k, then top-p, then a draw from a generator
// seeded once, so the same seed and settings give the same tokens on every machine.
class Sampler final {
public:
    explicit Sampler(SamplingParameters parameters);
    std::int32_t sample(std::span<const float> logits);

private:
    double nextUniform();   // in [0, 1)

    SamplingParameters parameters_;
    std::uint64_t state_;
    std::vector<std::pair<float, std::int32_t>> candidates_;
};

}  // namespace velmora::lm
