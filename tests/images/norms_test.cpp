// The float path's norms against the double loops on inputs large enough to be split into many chunks
// of rows (the tiny models fit in one), with a mean far from zero so a careless sum loses the spread.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "images/nn.h"

namespace velmora::images {
namespace {

struct NormCase {
    std::size_t rows, channels, groups;
    bool silu;
    double mean;
};

template <class T>
nn::Norm<T> norm(std::size_t channels, std::size_t groups, std::mt19937& random) {
    std::normal_distribution<double> normal;
    nn::Norm<T> n;
    n.channels = channels;
    n.groups = groups;
    for (std::size_t c = 0; c < channels; ++c) {
        n.weight.push_back(T(1 + 0.3 * normal(random)));
        n.bias.push_back(T(0.2 * normal(random)));
    }
    return n;
}

class Norms : public ::testing::TestWithParam<NormCase> {};

TEST_P(Norms, MatchTheDoubleReference) {
    const auto [rows, channels, groups, silu, mean] = GetParam();
    std::mt19937 random(7);
    std::mt19937 same = random;
    const auto single = norm<float>(channels, groups, random);
    const auto reference = norm<double>(channels, groups, same);
    std::normal_distribution<double> normal;
    nn::Array<float> x(rows * channels);
    nn::Array<double> wide(rows * channels);
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Channels apart in scale, so a group's spread is not one channel's.
        x[i] = float(mean + normal(random) * (1 + double(i % channels % 5)));
        wide[i] = x[i];
    }
    const auto check = [&](const nn::Array<float>& actual, const nn::Array<double>& expected, const char* what) {
        double worst = 0;
        for (std::size_t i = 0; i < actual.size(); ++i) worst = std::max(worst, std::abs(double(actual[i]) - expected[i]));
        EXPECT_LE(worst, 2e-4) << what;
    };
    check(single.groupNorm(x, rows, silu), reference.groupNorm(wide, rows, silu), "group norm");
    if (groups == 1 && !silu) check(single.layerNorm(x, rows), reference.layerNorm(wide, rows), "layer norm");
}

INSTANTIATE_TEST_SUITE_P(Cases, Norms,
                         ::testing::Values(NormCase{3001, 64, 8, true, 0.0}, NormCase{4096, 320, 32, false, 30.0},
                                           NormCase{777, 40, 4, true, -5.0}, NormCase{2050, 96, 1, false, 100.0},
                                           NormCase{5, 1283, 1, false, 3.0}));

}  // namespace
}  // namespace velmora::images
