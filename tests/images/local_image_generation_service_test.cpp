#include <fstream>

#include <gtest/gtest.h>

#include "images/image_pipeline_error.h"
#include "images/local_image_generation_service.h"
#include "images/png_encoder.h"
#include "tiny_models.h"

namespace velmora::images {
namespace {
namespace fs = std::filesystem;

const auto& kDescriptor = inference::LocalImageModelDescriptor::coreMLSD15();

LocalImageGenerationRequest request(std::uint32_t seed, std::int64_t steps = 3) {
    return {"a cat on a dog", "blurry", steps, 7.5f, seed};
}

TEST(LocalImageGenerationService, SameSeedGivesTheSamePNGBytesForBothVariants) {
    LocalImageGenerationService service;
    for (const auto& folder : {testing::TinyModels::shared().first, testing::TinyModels::shared().second}) {
        std::vector<std::pair<std::int64_t, std::int64_t>> reports;
        const auto first = service.generate(kDescriptor, folder, request(42), [&](auto step, auto count) {
            reports.emplace_back(step, count);
        });
        const auto again = service.generate(kDescriptor, folder, request(42), {});
        const auto other = service.generate(kDescriptor, folder, request(43), {});
        EXPECT_EQ(first.seed, 42u);
        EXPECT_EQ(first.pngData, again.pngData);
        EXPECT_NE(first.pngData, other.pngData);
        EXPECT_EQ(first.pngData.substr(1, 3), "PNG");
        EXPECT_GT(first.duration, 0);
        EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 3}, {1, 3}, {2, 3}}));
    }
}

TEST(LocalImageGenerationService, SeedZeroDrawsANonZeroSeed) {
    LocalImageGenerationService service;
    const auto result = service.generate(kDescriptor, testing::TinyModels::shared().first, request(0, 1), {});
    EXPECT_NE(result.seed, 0u);
}

TEST(LocalImageGenerationService, CancellationStopsBetweenSteps) {
    LocalImageGenerationService service;
    std::stop_source stop;
    int reported = 0;
    EXPECT_THROW(service.generate(kDescriptor, testing::TinyModels::shared().first, request(1, 5),
                                  [&](auto, auto) {
                                      if (++reported == 2) stop.request_stop();
                                  },
                                  stop.get_token()),
                 ImageGenerationCancelled);
    EXPECT_EQ(reported, 2);
    // Already cancelled: the cancellation comes before the missing model.
    EXPECT_THROW(service.generate(kDescriptor, std::nullopt, request(1), {}, stop.get_token()), ImageGenerationCancelled);
}

TEST(LocalImageGenerationService, MissingFolderAndBrokenFilesGiveClearErrors) {
    LocalImageGenerationService service;
    try {
        service.generate(kDescriptor, std::nullopt, request(1), {});
        ADD_FAILURE();
    } catch (const LocalImageRuntimeError& error) {
        EXPECT_STREQ(error.what(), "Download a local image model first, then ask Tolva to make images.");
    }
    test::TempFolder temp;
    struct Damage {
        const char* what;
        std::function<void(const fs::path&)> apply;
        ImagePipelineError::Kind kind;
    };
    const Damage damages[] = {
        {"unet weights missing", [](const fs::path& m) { fs::remove(m / "unet" / "diffusion_pytorch_model.safetensors"); },
         ImagePipelineError::Kind::missingFile},
        {"vae weights truncated",
         [](const fs::path& m) {
             const auto path = m / "vae" / "diffusion_pytorch_model.safetensors";
             fs::resize_file(path, fs::file_size(path) / 2);
         },
         ImagePipelineError::Kind::damagedFile},
        {"model index not JSON", [](const fs::path& m) { std::ofstream(m / "model_index.json") << "<html>"; },
         ImagePipelineError::Kind::damagedFile},
        {"unet config of the wrong shape",
         [](const fs::path& m) { std::ofstream(m / "unet" / "config.json") << R"({"block_out_channels":[8,12]})"; },
         ImagePipelineError::Kind::damagedFile},
    };
    for (const auto& damage : damages) {
        const fs::path model = temp / "model";
        fs::remove_all(model);
        fs::copy(testing::TinyModels::shared().first, model, fs::copy_options::recursive);
        damage.apply(model);
        try {
            service.generate(kDescriptor, model, request(1, 1), {});
            ADD_FAILURE() << damage.what;
        } catch (const ImagePipelineError& error) {
            EXPECT_EQ(error.kind(), damage.kind) << damage.what << ": " << error.what();
        }
    }
}

TEST(PNGEncoder, EncodesRGBAndRefusesMismatchedSizes) {
    const std::vector<std::uint8_t> pixels(2 * 3 * 3, 200);
    const auto png = encodePNG(pixels, 2, 3);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(encodePNG(pixels, 3, 3), std::nullopt);
}

}  // namespace
}  // namespace velmora::images
