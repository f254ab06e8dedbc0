#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "lm/sampler.h"

namespace velmora::lm {
namespace {

const std::vector<float> kLogits = {1.0f, 3.0f, 2.5f, -1.0f, 3.0f, 0.0f, 2.9f, 1.5f};

std::vector<std::int32_t> draw(SamplingParameters parameters, int count) {
    Sampler sampler(parameters);
    std::vector<std::int32_t> tokens;
    for (int i = 0; i < count; ++i) tokens.push_back(sampler.sample(kLogits));
    return tokens;
}

TEST(SamplerTest, TemperatureZeroIsGreedyWithLowestIdOnTies) {
    for (std::uint64_t seed : {0ull, 1ull, 99ull}) {
        EXPECT_EQ(draw({.topK = 40, .topP = 0.95f, .temperature = 0.0f, .seed = seed}, 20),
                  std::vector<std::int32_t>(20, 1));
    }
}

TEST(SamplerTest, SameSeedSameTokensOtherSeedOtherTokens) {
    const SamplingParameters parameters{.topK = 0, .topP = 1.0f, .temperature = 1.0f, .seed = 7};
    const auto first = draw(parameters, 200);
    EXPECT_EQ(first, draw(parameters, 200));
    auto other = parameters;
    other.seed = 8;
    EXPECT_NE(first, draw(other, 200));
}

struct CutCase {
    const char* label;
    SamplingParameters parameters;
    std::set<std::int32_t> allowed;
};

// Which tokens can appear at all: top-k keeps the k best, top-p the smallest set reaching p.
TEST(SamplerTest, TopKAndTopPLimitTheCandidates) {
    // Probabilities at temperature 1 of the four best: 3.0, 3.0, 2.9, 2.5 -> about .27, .27, .25, .16.
    const std::vector<CutCase> cases = {
        {"top_k_1", {.topK = 1, .topP = 1.0f, .temperature = 1.0f, .seed = 3}, {1}},
        {"top_k_3", {.topK = 3, .topP = 1.0f, .temperature = 1.0f, .seed = 3}, {1, 4, 6}},
        {"top_p_half", {.topK = 0, .topP = 0.5f, .temperature = 1.0f, .seed = 3}, {1, 4}},
        {"top_p_tiny", {.topK = 0, .topP = 0.01f, .temperature = 1.0f, .seed = 3}, {1}},
        {"both", {.topK = 2, .topP = 0.99f, .temperature = 1.0f, .seed = 3}, {1, 4}},
    };
    for (const auto& c : cases) {
        std::set<std::int32_t> seen;
        for (auto token : draw(c.parameters, 400)) seen.insert(token);
        EXPECT_EQ(seen, c.allowed) << c.label;
    }
}

TEST(SamplerTest, FrequenciesFollowTemperature) {
    auto frequencyOfBest = [](float temperature) {
        const auto tokens = draw({.topK = 0, .topP = 1.0f, .temperature = temperature, .seed = 11}, 4000);
        return static_cast<double>(std::count(tokens.begin(), tokens.end(), 1)) / 4000.0;
    };
    auto softmaxOfBest = [](double temperature) {
        double total = 0.0;
        for (float l : kLogits) total += std::exp(l / temperature);
        return std::exp(3.0 / temperature) / total;
    };
    for (float temperature : {0.2f, 1.0f, 5.0f}) {
        EXPECT_NEAR(frequencyOfBest(temperature), softmaxOfBest(temperature), 0.03) << temperature;
    }
}

}  // namespace
}  // namespace velmora::lm
