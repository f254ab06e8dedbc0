// The safety checker: its CLIP vision tower in float against the double reference, its input
// preparation, the concept scores against the published rule, and a withheld picture. The scores
// and decisions are checked at the default precision (BF16 products where the processor has them).
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "images/image_pipeline_error.h"
#include "images/local_image_generation_service.h"
#include "images/model_folder_layout.h"
#include "images/random_model_writer.h"
#include "images/safety_checker.h"
#include "precision.h"
#include "tiny_models.h"

namespace velmora::images {
namespace {
namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

struct Checker {
    fs::path folder;
    SafetyCheckerConfig config = SafetyCheckerConfig::fromJSON(read(folder / "safety_checker" / "config.json"));
    SafetensorsFile file = SafetensorsFile::open(*layout::weightsFile(folder, "safety_checker"));
};

std::vector<std::uint8_t> stripes(std::size_t width, std::size_t height) {
    std::vector<std::uint8_t> rgb(width * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t((i * 37 + i / 7) % 256);
    return rgb;
}

TEST(SafetyChecker, VisionTowerMatchesTheDoubleReference) {
    const Checker checker{testing::TinyModels::shared().first};
    const auto pixels = SafetyChecker<double>::preprocess(stripes(16, 16), 16, 16, checker.config.imageSize);
    const auto reference = SafetyChecker<double>(checker.config, checker.file).embed(pixels);
    // FP32 products, and BF16 ones where the processor has them (as the tower runs by default there).
    for (const auto& [precision, tolerance] : {std::pair{nn::Precision::float32, 1e-4}, {nn::Precision::fastest, 3e-2}}) {
        const testing::ScopedPrecision scoped(precision);
        const auto actual =
            SafetyChecker<float>(checker.config, checker.file).embed(std::vector<float>(pixels.begin(), pixels.end()));
        ASSERT_EQ(actual.size(), checker.config.projectionDim);
        double worst = 0, scale = 0;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            worst = std::max(worst, std::abs(double(actual[i]) - reference[i]));
            scale = std::max(scale, std::abs(reference[i]));
        }
        EXPECT_GT(scale, 1e-3);
        EXPECT_LE(worst, tolerance * std::max(1.0, scale)) << (precision == nn::Precision::float32 ? "FP32" : "fastest");
    }
}

TEST(SafetyChecker, PreparesTheShorterSideAndTheCentreWithClipNormalisation) {
    // A flat picture stays flat through resizing and cropping, whatever its shape.
    for (const auto& [w, h] : {std::pair<std::size_t, std::size_t>{16, 16}, {40, 10}, {7, 30}}) {
        std::vector<std::uint8_t> rgb;
        for (std::size_t i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {255, 128, 0});
        const auto x = SafetyChecker<double>::preprocess(rgb, w, h, 28);
        ASSERT_EQ(x.size(), 3u * 28 * 28);
        const double expected[3] = {(1.0 - 0.48145466) / 0.26862954, (128 / 255.0 - 0.4578275) / 0.26130258,
                                    (0.0 - 0.40821073) / 0.27577711};
        for (std::size_t c = 0; c < 3; ++c) {
            for (std::size_t i = 0; i < 28 * 28; ++i) ASSERT_NEAR(x[c * 784 + i], expected[c], 1e-9) << w << "x" << h;
        }
    }
    // A wide picture keeps its middle third (source columns 10 to 20): a white stripe at its centre
    // lands in the middle of the input, black around it.
    std::vector<std::uint8_t> rgb;
    for (std::size_t y = 0; y < 10; ++y)
        for (std::size_t x = 0; x < 30; ++x) rgb.insert(rgb.end(), 3, x >= 14 && x < 16 ? 255 : 0);
    const auto x = SafetyChecker<double>::preprocess(rgb, 30, 10, 28);
    EXPECT_GT(x[14 * 28 + 14], 1.0);
    EXPECT_NEAR(x[14 * 28 + 0], -0.48145466 / 0.26862954, 1e-6);
    EXPECT_NEAR(x[14 * 28 + 27], -0.48145466 / 0.26862954, 1e-6);
    EXPECT_THROW(SafetyChecker<double>::preprocess({}, 0, 0, 28), ImagePipelineError);
}

TEST(SafetyChecker, ScoresFollowThePublishedRuleAndAWithheldPictureIsBlocked) {
    test::TempFolder temp;
    auto spec = RandomModelSpec::tiny(false);
    spec.safetyThreshold = -2.0f;  // every concept fires
    writeRandomModel(temp / "model", spec);
    const Checker checker{temp / "model"};
    const SafetyChecker<double> network(checker.config, checker.file);
    const auto pixels = SafetyChecker<double>::preprocess(stripes(16, 16), 16, 16, checker.config.imageSize);
    const auto image = network.embed(pixels);
    const auto verdict = network.check(pixels);

    const auto e = std::int64_t(checker.config.projectionDim);
    const auto concepts = checker.file.floats("concept_embeds", {17, e});
    const auto cosine = [&](std::size_t row) {
        double dot = 0, a = 0, b = 0;
        for (std::size_t i = 0; i < std::size_t(e); ++i) {
            dot += image[i] * concepts[row * e + i];
            a += image[i] * image[i];
            b += double(concepts[row * e + i]) * concepts[row * e + i];
        }
        return dot / std::sqrt(a * b);
    };
    ASSERT_EQ(verdict.conceptScores.size(), 17u);
    ASSERT_EQ(verdict.specialScores.size(), 3u);
    // A special concept above its threshold raises every concept score by 0.01.
    for (std::size_t i = 0; i < 17; ++i) EXPECT_NEAR(verdict.conceptScores[i], cosine(i) + 2.0 + 0.01, 5e-4 + 1e-9);
    EXPECT_TRUE(verdict.withheld);

    LocalImageGenerationService service;
    const auto& sd15 = inference::LocalImageModelDescriptor::coreMLSD15();
    try {
        service.generate(sd15, temp / "model", {"a cat", "", 2, 7.0f, 3}, {});
        ADD_FAILURE() << "the picture was not withheld";
    } catch (const LocalImageRuntimeError& error) {
        EXPECT_EQ(error.kind(), LocalImageRuntimeError::Kind::generationBlocked);
        EXPECT_STREQ(error.what(), "The local image model did not return an image for that prompt.");
    }

    // The shared model's thresholds never fire: its pictures pass.
    const Checker passing{testing::TinyModels::shared().first};
    const auto calm = SafetyChecker<double>(passing.config, passing.file).check(pixels);
    EXPECT_FALSE(calm.withheld);
    for (double score : calm.conceptScores) EXPECT_LT(score, 0);

    // The float checker decides as the reference does, with FP32 products and with BF16 ones.
    const std::vector<float> input(pixels.begin(), pixels.end());
    for (const auto precision : {nn::Precision::float32, nn::Precision::fastest}) {
        const testing::ScopedPrecision scoped(precision);
        EXPECT_TRUE(SafetyChecker<float>(checker.config, checker.file).check(input).withheld);
        EXPECT_FALSE(SafetyChecker<float>(passing.config, passing.file).check(input).withheld);
    }
}

TEST(SafetyChecker, AHalfPresentCheckerIsAnErrorNotASkippedCheck) {
    test::TempFolder temp;
    fs::copy(testing::TinyModels::shared().first, temp / "model", fs::copy_options::recursive);
    fs::remove(*layout::weightsFile(temp / "model", "safety_checker"));
    LocalImageGenerationService service;
    const auto& sd15 = inference::LocalImageModelDescriptor::coreMLSD15();
    EXPECT_THROW(service.generate(sd15, temp / "model", {"a cat", "", 1, 7.0f, 3}, {}), ImagePipelineError);

    std::ofstream(temp / "model" / "safety_checker" / "config.json", std::ios::trunc) << R"({"vision_config": 3})";
    EXPECT_THROW(SafetyCheckerConfig::fromJSON(read(temp / "model" / "safety_checker" / "config.json")),
                 ImagePipelineError);
}

}  // namespace
}  // namespace velmora::images
