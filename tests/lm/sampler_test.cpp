#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

// Greedy picking over a vocabulary's length: the largest wherever it lies (in the eight-wide body or the
// tail), the lowest id on a tie across lanes, minus infinity and NaN never preferred to a number.
TEST(SamplerTest, GreedyFindsTheLargestAnywhereAndTheLowestIdOfATie) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    struct Case {
        std::size_t size;
        std::vector<std::pair<std::size_t, float>> set;   // over a background of -5
        std::int32_t expected;
    };
    const Case cases[] = {
        {1, {}, 0},
        {13, {{12, 1.0f}}, 12},                       // in the tail
        {262144, {{131077, 2.0f}}, 131077},
        {262144, {{200003, 4.0f}, {9, 4.0f}, {100, 3.0f}}, 9},
        {64, {{3, 7.0f}, {2, 7.0f}}, 2},              // a tie in neighbouring lanes
        {20, {{0, nan}, {5, 1.0f}}, 5},
        {20, {{1, kInf}, {2, kInf}}, 1},
    };
    for (const Case& c : cases) {
        std::vector<float> logits(c.size, -5.0f);
        for (const auto& [i, v] : c.set) logits[i] = v;
        Sampler sampler({.topK = 40, .topP = 1.0f, .temperature = 0.0f, .seed = 1});
        EXPECT_EQ(sampler.sample(logits), c.expected) << "size " << c.size;
    }
    std::vector<float> all(10, -kInf);
    EXPECT_EQ(Sampler({.temperature = 0.0f}).sample(all), 0);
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

// Top-k picks its k candidates in one pass over the logits; the tokens drawn must be those of the whole
// vocabulary sorted, cut at k: the same as sampling the whole vocabulary with every logit outside the
// sorted top k made impossible. Tables with ties across the k-th place, a vocabulary of one value, k of
// one, of the whole vocabulary but one, and more than it.
TEST(SamplerTest, TopKSelectsAsAFullSortCutAtK) {
    struct SelectionCase {
        const char* label;
        std::vector<float> logits;
        int topK;
        float topP;
    };
    std::vector<float> wide(3000);
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = std::sin(static_cast<float>(i) * 12.9898f) * 4.0f;
    std::vector<float> tiedAtTheCut(50, 0.0f);
    for (std::size_t i = 0; i < tiedAtTheCut.size(); ++i) tiedAtTheCut[i] = static_cast<float>((i * 7) % 5);   // ten of each
    const std::vector<SelectionCase> cases = {
        {"wide_k40", wide, 40, 0.95f},
        {"wide_k1", wide, 1, 1.0f},
        {"wide_all_but_one", wide, 2999, 0.9f},
        {"ties_across_the_cut", tiedAtTheCut, 15, 1.0f},
        {"ties_top_p", tiedAtTheCut, 25, 0.5f},
        {"all_equal", std::vector<float>(20, 1.5f), 7, 1.0f},
        {"k_beyond_vocabulary", kLogits, 100, 0.9f},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> order(c.logits.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
        std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
            return c.logits[a] > c.logits[b] || (c.logits[a] == c.logits[b] && a < b);
        });
        std::vector<float> masked(c.logits.size(), -INFINITY);
        for (std::size_t i = 0; i < std::min(order.size(), static_cast<std::size_t>(c.topK)); ++i) {
            masked[order[i]] = c.logits[order[i]];
        }
        for (const float temperature : {0.7f, 1.0f}) {
            Sampler selected({.topK = c.topK, .topP = c.topP, .temperature = temperature, .seed = 5});
            Sampler sorted({.topK = 0, .topP = c.topP, .temperature = temperature, .seed = 5});
            for (int i = 0; i < 300; ++i) {
                ASSERT_EQ(selected.sample(c.logits), sorted.sample(masked)) << c.label << " draw " << i;
            }
        }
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
