#include "inference/device_capability.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/app_identity.h"
#include "test_support/temp_folder.h"

namespace velmora::inference {
namespace {
using D = LocalModelDescriptor;

TEST(DeviceCapability, ConvertsBytesToGigabytesOfTwoToTheThirty) {
    EXPECT_EQ(gigabytes(17179869184ULL), 16.0);
    EXPECT_EQ(gigabytes(8589934592ULL), 8.0);
    EXPECT_EQ(gigabytes(0), 0.0);
    EXPECT_EQ(gigabytes(536870912ULL), 0.5);
    EXPECT_GT(DeviceCapabilityService::physicalMemoryGB(), 0.0);
}

TEST(DeviceCapability, MeasuresTheVolumeOfAFolderAndReadsZeroWhenItCannot) {
    test::TempFolder folder;
    EXPECT_GT(availableStorageGB(folder.path()), 0.0);
    EXPECT_EQ(availableStorageGB(folder / "missing" / "deeper"), 0.0);
}

TEST(DeviceCapability, MeasuresTheFolderModelsAreInstalledInNotTheDocuments) {
    test::TempFolder root;
    const auto data = root / "data";
    test::ScopedEnvironment homeVariable("HOME", (root / "home").c_str());
    test::ScopedEnvironment dataVariable("XDG_DATA_HOME", data.c_str());
    std::filesystem::create_directories(root / "home" / "Documents");

    EXPECT_EQ(modelStorageFolder(), root.path()) << "nothing made yet: the nearest folder that exists";
    std::filesystem::create_directories(data);
    EXPECT_EQ(modelStorageFolder(), data);
    const auto models = modelStorageFolder().string();
    std::filesystem::create_directories(data / std::string(platform::kApplicationFolderName) / "Models");
    EXPECT_NE(modelStorageFolder().string(), models);
    EXPECT_EQ(modelStorageFolder().filename(), "Models");
    EXPECT_EQ(modelStorageFolder().parent_path().parent_path(), data);
    EXPECT_GT(DeviceCapabilityService{}.currentSnapshot().availableStorageGB, 0.0);
}

TEST(ModelFit, GradesMemoryAndStorageHeadroom) {
    // A model needing 8 GB of memory and 2.5 GB of storage (+3 GB of room).
    LocalModelDescriptor model = D::gemma4E2B();
    model.estimatedStorageGB = 2.5;
    const struct {
        double memoryGB;
        double storageGB;
        ModelFit fit;
        const char* badge;
    } cases[] = {
        {9.5, 6.5, ModelFit::good, "Good fit"},       {9.49, 6.5, ModelFit::caution, "Pushing it"},
        {9.5, 6.49, ModelFit::caution, "Pushing it"}, {8.0, 5.5, ModelFit::caution, "Pushing it"},
        {7.99, 100, ModelFit::poor, "Likely rough"},  {64, 5.49, ModelFit::poor, "Likely rough"},
        {64, 0, ModelFit::poor, "Likely rough"},
    };
    for (const auto& c : cases) {
        const ModelFit grade = fit(model, {c.memoryGB, c.storageGB});
        EXPECT_EQ(grade, c.fit) << c.memoryGB << " " << c.storageGB;
        EXPECT_EQ(fitBadgeText(grade), c.badge);
    }
}

}  // namespace
}  // namespace velmora::inference
