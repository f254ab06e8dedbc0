// Each network in float (oneDNN and the vector kernels, in FP32 and, where the processor has BF16 dot
// products, in BF16) against the same network in double precision over plain loops, on the tiny
// random-weight models.
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "images/clip_text_encoder.h"
#include "images/clip_tokenizer.h"
#include "images/image_pipeline_error.h"
#include <nlohmann/json.hpp>
#include "images/diffusion_pipeline.h"
#include "images/model_folder_layout.h"
#include "images/unet.h"
#include "images/vae_decoder.h"
#include "precision.h"
#include "tiny_models.h"

namespace velmora::images {
namespace {

std::string read(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

template <class A, class B>
void expectClose(const std::vector<A>& actual, const std::vector<B>& reference, double tolerance, const char* what) {
    ASSERT_EQ(actual.size(), reference.size()) << what;
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        worst = std::max(worst, std::abs(double(actual[i]) - double(reference[i])));
        scale = std::max(scale, std::abs(double(reference[i])));
    }
    EXPECT_GT(scale, 1e-3) << what << ": the output is all zeros";
    EXPECT_LE(worst, tolerance * std::max(1.0, scale)) << what;
}

std::vector<double> widen(const std::vector<float>& x) { return {x.begin(), x.end()}; }

// BF16 operands keep 8 bits of mantissa: each product's result moves by a few parts in a thousand of
// its scale, and a network's output by the sum of its layers' steps.
constexpr double kFloat32Tolerance = 1e-4, kBfloat16Tolerance = 3e-2;

// (SD 2 text encoder variant, BF16 products)
class Networks : public ::testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    void SetUp() override {
        if (bf16() && !usable()) GTEST_SKIP() << "the processor has no BF16 dot products";
    }
    static bool usable() {
        const testing::ScopedPrecision fastest(nn::Precision::fastest);
        return nn::usesBfloat16();
    }
    bool sd2() const { return std::get<0>(GetParam()); }
    bool bf16() const { return std::get<1>(GetParam()); }
    double tolerance() const { return bf16() ? kBfloat16Tolerance : kFloat32Tolerance; }
    std::filesystem::path folder() const {
        return sd2() ? testing::TinyModels::shared().second : testing::TinyModels::shared().first;
    }
    SafetensorsFile weights(const char* component) const { return SafetensorsFile::open(*layout::weightsFile(folder(), component)); }
    testing::ScopedPrecision precision{bf16() ? nn::Precision::fastest : nn::Precision::float32};
};

TEST_P(Networks, TextEncoderMatchesTheDoubleReference) {
    const auto config = ClipTextConfig::fromJSON(read(folder() / "text_encoder" / "config.json"));
    EXPECT_EQ(config.quickGelu, !sd2());
    const auto file = weights("text_encoder");
    const auto tokenizer = ClipTokenizer::load(read(folder() / "tokenizer" / "vocab.json"),
                                               read(folder() / "tokenizer" / "merges.txt"));
    const auto ids = tokenizer.encode("a cat, a dog!");
    expectClose(ClipTextEncoder<float>(config, file).encode(ids), ClipTextEncoder<double>(config, file).encode(ids),
                tolerance(), "text encoder");
}

TEST_P(Networks, UNetMatchesTheDoubleReference) {
    const auto config = UNetConfig::fromJSON(read(folder() / "unet" / "config.json"));
    EXPECT_EQ(config.linearProjection, sd2());
    const auto file = weights("unet");
    const std::size_t h = 8, w = 4, tokens = 5;
    const auto latent = DiffusionPipeline::initialNoise(3, config.inChannels * h * w);
    const auto context = DiffusionPipeline::initialNoise(4, tokens * config.crossAttentionDim);
    const auto actual = UNet<float>(config, file).forward(latent, h, w, 801, context, tokens);
    const auto reference = UNet<double>(config, file).forward(widen(latent), h, w, 801, widen(context), tokens);
    expectClose(actual, reference, tolerance(), "unet");
}

TEST_P(Networks, VaeDecoderMatchesTheDoubleReference) {
    const auto config = VaeConfig::fromJSON(read(folder() / "vae" / "config.json"));
    const auto file = weights("vae");
    const auto latent = DiffusionPipeline::initialNoise(5, config.latentChannels * 6 * 4);
    std::size_t h = 6, w = 4, rh = 6, rw = 4;
    const auto actual = VaeDecoder<float>(config, file).decode(latent, h, w);
    const auto reference = VaeDecoder<double>(config, file).decode(widen(latent), rh, rw);
    EXPECT_EQ(h, 12u);
    EXPECT_EQ(w, 8u);
    expectClose(actual, reference, tolerance(), "vae");
}

INSTANTIATE_TEST_SUITE_P(VariantsAndPrecisions, Networks, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "SD2" : "SD1") +
                                    (std::get<1>(info.param) ? "Bfloat16" : "Float32");
                         });

TEST(ClipTokenizer, WordsBytePairsAndPadding) {
    const auto& folder = testing::TinyModels::shared().first;
    const auto vocabulary = read(folder / "tokenizer" / "vocab.json");
    const auto merges = read(folder / "tokenizer" / "merges.txt");
    const auto tokenizer = ClipTokenizer::load(vocabulary, merges);
    const auto json = nlohmann::json::parse(vocabulary);
    const auto id = [&](const char* token) { return json[token].get<std::int32_t>(); };
    EXPECT_EQ(tokenizer.tokenize("  A CAT  dogs!"),
              (std::vector<std::int32_t>{id("a</w>"), id("cat</w>"), id("do"), id("g"), id("s</w>"), id("!</w>")}));
    EXPECT_EQ(tokenizer.tokenize("it's 42"),
              (std::vector<std::int32_t>{id("i"), id("t</w>"), id("'"), id("s</w>"), id("4</w>"), id("2</w>")}));
    const auto ids = tokenizer.encode(std::string(200, 'x'));
    ASSERT_EQ(ids.size(), 77u);
    EXPECT_EQ(ids.front(), id("<|startoftext|>"));
    EXPECT_EQ(ids.back(), id("<|endoftext|>"));
    const auto padded = ClipTokenizer::load(vocabulary, merges, "!").encode("cat");
    EXPECT_EQ(padded[2], id("<|endoftext|>"));
    EXPECT_EQ(padded[3], id("!"));
    EXPECT_THROW(ClipTokenizer::load("{not json", merges), ImagePipelineError);
    EXPECT_THROW(ClipTokenizer::load(R"({"a":1})", merges), ImagePipelineError);
}

TEST(InitialNoise, MatchesNumPysLegacyNormalSampler) {
    // numpy.random.RandomState(0).standard_normal(3)
    const auto noise = DiffusionPipeline::initialNoise(0, 3);
    EXPECT_NEAR(noise[0], 1.764052345967664, 1e-6);
    EXPECT_NEAR(noise[1], 0.4001572083672233, 1e-6);
    EXPECT_NEAR(noise[2], 0.9787379841057392, 1e-6);
}

}  // namespace
}  // namespace velmora::images
