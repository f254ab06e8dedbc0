// The BF16 path: single layers against the double reference within their stated tolerances, and
// whole pictures against the FP32 path from the same seed. Skipped where the processor has no BF16
// dot products (the float path then runs in FP32 throughout, which networks_test covers).
#include <cmath>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "images/diffusion_pipeline.h"
#include "images/nn.h"
#include "precision.h"
#include "tiny_models.h"

namespace velmora::images {
namespace {

bool bfloat16Available() {
    const testing::ScopedPrecision fastest(nn::Precision::fastest);
    return nn::usesBfloat16();
}

template <class T>
nn::Array<T> random(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::normal_distribution<double> normal;
    nn::Array<T> x(n);
    for (auto& v : x) v = T(normal(engine));
    return x;
}

template <class T>
std::vector<T> values(std::size_t n, unsigned seed, double scale) {
    const auto x = random<double>(n, seed);
    std::vector<T> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = T(x[i] * scale);
    return out;
}

// The largest difference over the largest reference magnitude.
double relativeError(const nn::Array<float>& actual, const nn::Array<double>& reference) {
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        worst = std::max(worst, std::abs(double(actual[i]) - reference[i]));
        scale = std::max(scale, std::abs(reference[i]));
    }
    return worst / std::max(scale, 1e-12);
}

template <class T>
nn::Linear<T> linear(std::size_t in, std::size_t out) {
    nn::Linear<T> layer;
    layer.in = in;
    layer.out = out;
    layer.weight = values<T>(in * out, 1, 1.0 / std::sqrt(double(in)));
    layer.bias = values<T>(out, 2, 0.1);
    return layer;
}

template <class T>
nn::Conv2d<T> conv(std::size_t in, std::size_t out, std::size_t kernel, std::size_t stride) {
    nn::Conv2d<T> layer;
    layer.in = in;
    layer.out = out;
    layer.kernel = kernel;
    layer.stride = stride;
    layer.padding = kernel / 2;
    layer.weight = values<T>(out * in * kernel * kernel, 3, 1.0 / std::sqrt(double(in * kernel * kernel)));
    layer.bias = values<T>(out, 4, 0.1);
    return layer;
}

// A layer run in float under BF16 products and in double: one BF16 rounding of each operand moves a
// product of n terms by about 2^-9 / sqrt(n) of its scale, well inside a hundredth.
struct LayerCase {
    const char* name;
    double tolerance;
    std::function<nn::Array<float>()> bf16;
    std::function<nn::Array<double>()> reference;
};

TEST(Bfloat16, EachLayerStaysWithinAHundredthOfTheDoubleReference) {
    if (!bfloat16Available()) GTEST_SKIP() << "the processor has no BF16 dot products";
    const testing::ScopedPrecision fastest(nn::Precision::fastest);
    const std::size_t tokens = 37, h = 9, w = 7;
    const auto linearFloat = linear<float>(96, 80);
    const auto linearDouble = linear<double>(96, 80);
    const auto convFloat = conv<float>(24, 40, 3, 1);
    const auto convDouble = conv<double>(24, 40, 3, 1);
    const auto downFloat = conv<float>(24, 24, 3, 2);
    const auto downDouble = conv<double>(24, 24, 3, 2);
    const std::vector<LayerCase> cases{
        {"linear", 1e-2, [&] { return linearFloat(random<float>(tokens * 96, 5), tokens); },
         [&] { return linearDouble(random<double>(tokens * 96, 5), tokens); }},
        {"3x3 convolution", 1e-2,
         [&] {
             std::size_t hh = h, ww = w;
             return convFloat(random<float>(h * w * 24, 6), hh, ww);
         },
         [&] {
             std::size_t hh = h, ww = w;
             return convDouble(random<double>(h * w * 24, 6), hh, ww);
         }},
        {"strided convolution", 1e-2,
         [&] {
             std::size_t hh = h, ww = w;
             return downFloat(random<float>(h * w * 24, 7), hh, ww);
         },
         [&] {
             std::size_t hh = h, ww = w;
             return downDouble(random<double>(h * w * 24, 7), hh, ww);
         }},
        // Attention's own products stay in FP32: it is held to the float tolerance.
        {"attention", 1e-5,
         [&] {
             const auto qkv = random<float>(tokens * 3 * 64, 8);
             return nn::attention(qkv.data(), 192, qkv.data() + 64, qkv.data() + 128, 192, tokens, tokens, 2, 32);
         },
         [&] {
             const auto qkv = random<double>(tokens * 3 * 64, 8);
             return nn::attention(qkv.data(), 192, qkv.data() + 64, qkv.data() + 128, 192, tokens, tokens, 2, 32);
         }},
    };
    for (const auto& c : cases) EXPECT_LE(relativeError(c.bf16(), c.reference()), c.tolerance) << c.name;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) squares += (double(a[i]) - double(b[i])) * (double(a[i]) - double(b[i]));
    const double mean = squares / double(a.size());
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

TEST(Bfloat16, APictureFromTheSameSeedMatchesTheFloat32OneAboveThirtyDecibels) {
    if (!bfloat16Available()) GTEST_SKIP() << "the processor has no BF16 dot products";
    DiffusionParameters parameters;
    parameters.prompt = "a cat on a dog";
    parameters.negativePrompt = "blurry";
    parameters.stepCount = 4;
    parameters.seed = 11;
    parameters.width = 32;
    parameters.height = 24;
    const DiffusionPipeline pipeline(testing::TinyModels::shared().second);
    const auto picture = [&](nn::Precision precision) {
        const testing::ScopedPrecision scoped(precision);
        return pipeline.generate(parameters).rgb;
    };
    const auto float32 = picture(nn::Precision::float32), bf16 = picture(nn::Precision::fastest);
    ASSERT_EQ(float32.size(), 32u * 24 * 3);
    ASSERT_EQ(bf16.size(), float32.size());
    EXPECT_NE(bf16, float32);  // the two paths did run differently
    EXPECT_GE(psnr(bf16, float32), 30.0);
}

}  // namespace
}  // namespace velmora::images
