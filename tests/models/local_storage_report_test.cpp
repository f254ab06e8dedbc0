#include "models/local_storage_report.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/user_defaults.h"
#include "test_support/temp_folder.h"

namespace velmora::models {
namespace {
namespace fs = std::filesystem;
using D = inference::LocalModelDescriptor;

D sized(const D& base, double storageGB) {
    D d = base;
    d.estimatedStorageGB = storageGB;
    return d;
}

TEST(LocalModelStorageBlock, RefusesWhatDoesNotFitAndSaysHowMuchToFree) {
    const D model = sized(D::qwen3_4B(), 4.5);
    const struct {
        double available;
        std::optional<LocalModelStorageBlock> block;
    } cases[] = {
        {7.0, std::nullopt},
        {6.5, std::nullopt},
        {6.4, LocalModelStorageBlock{model, 6.5, 6.4}},
        {0.0, LocalModelStorageBlock{model, 6.5, 0.0}},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalModelStorageBlock::evaluate(model, c.available), c.block) << c.available;

    const LocalModelStorageBlock block{model, 6.0, 5.9};
    EXPECT_EQ(block.shortMessage(), "Need 6.0 GB; this computer has 5.9 GB free.");
    EXPECT_EQ(block.alertMessage(), "Need 6.0 GB; this computer has 5.9 GB free. Open your desktop's disk usage tool to "
                                    "free up about 0.1 GB.");
    EXPECT_EQ((LocalModelStorageBlock{model, 6.5, 7.0}).alertMessage(),
              "Need 6.5 GB; this computer has 7.0 GB free. Open your desktop's disk usage tool to free up about 0.0 GB.")
        << "never a negative shortfall";
}

class LocalStorageCount : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [d, bytes] : {std::pair{D::qwen3_0_6B(), 8192}, std::pair{D::gemma31B(), 64 * 1024},
                                       std::pair{D::qwen2_5_1_5B(), 16 * 1024}}) {
            write(models() / d.id / d.fileName, bytes);
        }
        write(folder_ / "data" / "vault.sealed", 4096);
        write(folder_ / "images" / "a.png", 4096);
        write(folder_ / "images" / ".hidden", 4096);
        write(folder_ / "downloads" / "X" / "m.gguf", 12288);
    }
    fs::path models() const { return folder_ / "app" / "Models"; }
    static void write(const fs::path& path, std::size_t bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    }
    LocalStorageCountRequest request(const D& active) const {
        auto defaults = std::make_shared<platform::UserDefaults>(folder_ / "defaults.json");
        return {inference::LocalModelStore(D::catalog(), defaults, folder_ / "app"),
                active,
                {folder_ / "data" / "vault.sealed", folder_ / "data" / "missing.sealed", folder_ / "images"},
                777,
                {folder_ / "downloads", folder_ / "no-downloads"}};
    }
    test::TempFolder folder_;
};

TEST_F(LocalStorageCount, ListsTheActiveModelFirstThenTheLargerAndSumsEachKind) {
    const auto report = countLocalStorage(request(D::qwen3_0_6B()));
    ASSERT_TRUE(report);
    ASSERT_EQ(report->modelItems.size(), 3u);
    EXPECT_EQ(report->modelItems[0].descriptor.id, "qwen3-0.6b") << "the smaller active model comes first";
    EXPECT_TRUE(report->modelItems[0].isActive);
    EXPECT_EQ(report->modelItems[1].descriptor.id, "gemma-3-1b");
    EXPECT_EQ(report->modelItems[2].descriptor.id, "qwen2-5-1-5b-q8");
    EXPECT_FALSE(report->modelItems[1].isActive);
    EXPECT_GE(report->modelItems[1].bytes, 64 * 1024);
    EXPECT_GE(report->localDataBytes, 2 * 4096);
    EXPECT_LT(report->localDataBytes, 3 * 4096 + 2 * 4096) << "hidden files are skipped";
    EXPECT_EQ(report->localSessionsBytes, 777);
    EXPECT_GE(report->temporaryDownloadsBytes, 12288);
}

TEST_F(LocalStorageCount, AModelsVisionProjectorCountsWithIt) {
    const D vision = D::gemma4E2B();
    write(models() / vision.id / vision.fileName, 4096);
    write(models() / vision.id / "mmproj-gemma-4-E2B-it-f16.gguf", 128 * 1024);
    const auto report = countLocalStorage(request(D::qwen3_0_6B()));
    ASSERT_TRUE(report);
    ASSERT_EQ(report->modelItems.size(), 4u);
    EXPECT_EQ(report->modelItems[1].descriptor.id, vision.id) << "the projector makes it the largest";
    EXPECT_GE(report->modelItems[1].bytes, 4096 + 128 * 1024);
}

TEST_F(LocalStorageCount, AStoppedCountPublishesNothing) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(countLocalStorage(request(D::qwen3_0_6B()), stop.get_token()), std::nullopt);
}

}  // namespace
}  // namespace velmora::models
