#include "inference/local_gemma_bridge_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "inference/inference_service_executable.h"
#include "test_support/temp_folder.h"

namespace velmora::inference {
namespace {
namespace fs = std::filesystem;

void writeProgram(const fs::path& path, fs::perms permissions) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, permissions);
}

TEST(InferenceServiceExecutable, IsFoundBesideTheApplicationOrInTheBuildTree) {
    const auto exec = fs::perms::owner_all;
    const auto plain = fs::perms::owner_read | fs::perms::owner_write;
    const struct {
        const char* name;
        const char* installedAt;  // relative to the root folder; empty for none
        fs::perms permissions;
        bool found;
    } cases[] = {
        {"installed beside", "app/private-tolva-inference-service", exec, true},
        {"build tree", "private-tolva-inference-service/private-tolva-inference-service", exec, true},
        {"not executable", "app/private-tolva-inference-service", plain, false},
        {"missing", "", exec, false},
        {"a folder in its place", "app/private-tolva-inference-service/", exec, false},
        {"wrong name", "app/private-tolva-inference", exec, false},
    };
    for (const auto& c : cases) {
        test::TempFolder root;
        fs::create_directories(root / "app");
        const std::string at = c.installedAt;
        if (!at.empty() && at.back() == '/') {
            fs::create_directories(root / at);
        } else if (!at.empty()) {
            writeProgram(root / at, c.permissions);
        }
        const auto found = privateInferenceServiceExecutable(root / "app");
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (found) {
            EXPECT_EQ(*found, (root / at).lexically_normal()) << c.name;
        }
    }
}

TEST(InferenceServiceExecutable, KnowsTheRunningProgramsFolder) {
    const auto folder = applicationExecutableFolder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(fs::exists(*folder / "inference_tests"));
}

TEST(LocalGemmaBridgeService, AsksItsTransportAndTheActiveModelsFile) {
    test::TempFolder folder;
    auto defaults = std::make_shared<platform::UserDefaults>(folder / "defaults.json");
    auto store = std::make_shared<LocalModelStore>(LocalModelDescriptor::catalog(), defaults, folder / "app");
    auto settings = std::make_shared<LocalRuntimeSettingsStore>(defaults);
    const fs::path program = folder / "service" / std::string(kInferenceServiceProgramName);
    PrivateInferenceTransportOptions options;
    options.serviceExecutable = program;
    auto transport = std::make_shared<PrivateInferenceXPCTransport>(store, settings, options);
    const LocalGemmaBridgeService bridge(store, settings, transport);
    EXPECT_EQ(bridge.runtimeDriver(), transport) << "callers reach the transport it was given";

    const fs::path modelFile = folder / "app" / "Models" / "qwen3-0.6b" / LocalModelDescriptor::qwen3_0_6B().fileName;
    fs::create_directories(modelFile.parent_path());
    std::ofstream(modelFile) << "weights";
    EXPECT_FALSE(bridge.runtimeAvailable());
    EXPECT_FALSE(bridge.isAvailable()) << "model present, service missing";
    writeProgram(program, fs::perms::owner_all);
    EXPECT_TRUE(bridge.runtimeAvailable()) << "asked anew on every read";
    EXPECT_TRUE(bridge.isAvailable());
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(bridge.runtimeAvailable()) << "a program that cannot be run does not count";
    fs::permissions(program, fs::perms::owner_all);

    fs::remove(modelFile);
    EXPECT_EQ(store->activeDescriptor(), LocalModelDescriptor::recommended());
    EXPECT_FALSE(bridge.isAvailable()) << "falls back to the recommended model, which is not installed";

    // Without a transport it makes its own, for the program installed beside this one.
    const LocalGemmaBridgeService own(store, settings);
    ASSERT_TRUE(own.runtimeDriver());
    EXPECT_EQ(own.runtimeAvailable(), privateInferenceServiceExecutable().has_value());
}

}  // namespace
}  // namespace velmora::inference
