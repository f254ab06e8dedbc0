#include "inference/device_capability.h"

#include <gtest/gtest.h>

#include <fstream>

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

TEST(DeviceCapability, FindsTheDocumentsFolderFromUserDirsThenHomeThenTemporary) {
    test::TempFolder root;
    const auto home = root / "home";
    const auto config = root / "config";
    std::filesystem::create_directories(config);
    test::ScopedEnvironment homeVariable("HOME", home.c_str());
    test::ScopedEnvironment configVariable("XDG_CONFIG_HOME", config.c_str());
    test::ScopedEnvironment tmpVariable("TMPDIR", root.path().c_str());

    EXPECT_EQ(documentsFolder(), root.path()) << "no documents folder: the temporary folder";
    std::filesystem::create_directories(home / "Documents");
    EXPECT_EQ(documentsFolder(), home / "Documents");
    std::filesystem::create_directories(home / "Papiere");
    std::ofstream(config / "user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
    EXPECT_EQ(documentsFolder(), home / "Papiere");
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << (root / "elsewhere").string() << "\"\n";
    EXPECT_EQ(documentsFolder(), home / "Documents") << "a configured folder that does not exist is skipped";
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
