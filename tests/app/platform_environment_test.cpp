#include <gtest/gtest.h>

#include <fstream>

#include "app/platform_environment.h"
#include "test_support/temp_folder.h"

namespace velmora::app {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// One zone at the given temperature with passive, hot and critical trips at 80, 90 and 100 °C.
void zone(const std::filesystem::path& sys, int index, int celsius) {
    const auto dir = sys / "class" / "thermal" / ("thermal_zone" + std::to_string(index));
    write(dir / "temp", std::to_string(celsius * 1000));
    const std::pair<const char*, int> trips[] = {{"passive", 80}, {"hot", 90}, {"critical", 100}};
    for (int i = 0; i < 3; ++i) {
        write(dir / ("trip_point_" + std::to_string(i) + "_type"), trips[i].first);
        write(dir / ("trip_point_" + std::to_string(i) + "_temp"), std::to_string(trips[i].second * 1000));
    }
}

TEST(LinuxPlatformEnvironment, ThermalStateFromTheZonesOwnTripPoints) {
    const struct {
        std::vector<int> zones;
        ThermalState state;
    } cases[] = {
        {{}, ThermalState::nominal},
        {{45}, ThermalState::nominal},
        {{45, 85}, ThermalState::serious},
        {{92}, ThermalState::serious},
        {{60, 101}, ThermalState::critical},
    };
    for (const auto& c : cases) {
        velmora::test::TempFolder sys;
        for (std::size_t i = 0; i < c.zones.size(); ++i) zone(sys.path(), static_cast<int>(i), c.zones[i]);
        EXPECT_EQ(LinuxPlatformEnvironment(sys.path()).thermalState(), c.state);
    }
}

TEST(LinuxPlatformEnvironment, LowPowerFromThePlatformProfile) {
    velmora::test::TempFolder sys;
    LinuxPlatformEnvironment environment(sys.path());
    EXPECT_FALSE(environment.isLowPowerModeEnabled());
    write(sys / "firmware" / "acpi" / "platform_profile", "balanced");
    EXPECT_FALSE(environment.isLowPowerModeEnabled());
    write(sys / "firmware" / "acpi" / "platform_profile", "low-power");
    EXPECT_TRUE(environment.isLowPowerModeEnabled());
    EXPECT_GT(environment.physicalMemoryBytes(), 0u);
}

// An 8 GiB machine: 64 online blocks of 128 MiB and one taken offline, while the kernel keeps
// about 7.7 GiB of it for itself to hand out.
TEST(LinuxPlatformEnvironment, InstalledMemoryFromTheOnlineMemoryBlocks) {
    velmora::test::TempFolder sys;
    const auto memory = sys / "devices" / "system" / "memory";
    write(memory / "block_size_bytes", "8000000");
    write(memory / "auto_online_blocks", "online");
    for (int i = 0; i < 64; ++i) write(memory / ("memory" + std::to_string(i)) / "online", "1");
    write(memory / "memory64" / "online", "0");
    EXPECT_EQ(LinuxPlatformEnvironment(sys.path()).physicalMemoryBytes(), 8ull << 30);
}

}  // namespace
}  // namespace velmora::app
