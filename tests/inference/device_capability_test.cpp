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

// Installed memory as the machine was sold, from a /sys and a /proc of the test's own.
TEST(DeviceCapability, InstalledMemoryFromTheMemoryBlocksElseTheKernelsTotal) {
    const auto write = [](const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    };
    constexpr std::uint64_t kGiB = 1ull << 30;
    const std::string memTotal = "MemTotal:        8047576 kB\nMemFree:  100 kB\n";  // 7.67 GiB of an 8 GiB machine
    const struct {
        const char* name;
        std::string blockSize;  // empty: no memory blocks in /sys
        int online, offline;
        std::string meminfo;
        std::uint64_t bytes;
    } cases[] = {
        {"64 blocks of 128 MiB", "8000000", 64, 1, memTotal, 8 * kGiB},
        {"8 blocks of 2 GiB", "80000000", 8, 0, memTotal, 16 * kGiB},
        {"block size without blocks: the total rounded up", "8000000", 0, 0, memTotal, 7936 * (1ull << 20)},
        {"no blocks: the total", "", 0, 0, memTotal, 8047576ull * 1024},
        {"a block size that does not read", "zz", 0, 0, memTotal, 8047576ull * 1024},
    };
    for (const auto& c : cases) {
        test::TempFolder root;
        const auto memory = root / "sys" / "devices" / "system" / "memory";
        if (!c.blockSize.empty()) write(memory / "block_size_bytes", c.blockSize);
        for (int i = 0; i < c.online + c.offline; ++i) write(memory / ("memory" + std::to_string(i)) / "online", i < c.online ? "1" : "0");
        write(memory / "memory_hotplug" / "online", "1");
        write(root / "proc" / "meminfo", c.meminfo);
        EXPECT_EQ(installedMemoryBytes(root / "sys", root / "proc"), c.bytes) << c.name;
    }
    EXPECT_EQ(gigabytes(installedMemoryBytes()), DeviceCapabilityService::physicalMemoryGB());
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
