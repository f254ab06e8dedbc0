#include "inference/local_model_status.h"

#include <gtest/gtest.h>

namespace velmora::inference {
namespace {
using D = LocalModelDescriptor;
using Kind = LocalModelStatus::Kind;

TEST(LocalModelStatus, FollowsSupportFileAndRuntimeWithItsTitlesAndDetails) {
    const std::filesystem::path file = "/data/Models/x/stored-name.litertlm";
    const struct {
        const char* name;
        const LocalModelDescriptor& descriptor;
        bool installed;
        bool runtime;
        Kind kind;
        bool isInstalled;
        std::string title;
        std::string detail;
    } cases[] = {
        {"gated, missing", D::gemma3nE2B(), false, true, Kind::notInstalled, false, "Gemma 3n E2B not installed",
         "Gemma 3n E2B is gated by Hugging Face. Use a no-account model first unless you already have approved access."},
        {"public, missing", D::qwen3_0_6B(), false, true, Kind::notInstalled, false, "Qwen3 0.6B not installed",
         "Download Qwen3 0.6B in-app to make it available for local replies."},
        {"web runtime", D::lfm2_5WebGPU230M(), false, true, Kind::unsupported, false,
         "LFM2.5 230M WebGPU opens in browser",
         D::lfm2_5WebGPU230M().runtimeSupport.reason() + " " + D::lfm2_5WebGPU230M().runtimeSupport.nextStep()},
        {"unsupported, stored", D::gemma4E4B(), true, true, Kind::unsupported, true,
         "Gemma 4 E4B installed, but not available on this computer",
         "stored-name.litertlm is already stored locally, but " + D::gemma4E4B().runtimeSupport.reason() + " " +
             D::gemma4E4B().runtimeSupport.nextStep()},
        {"unsupported, missing", D::gemma426BA4B(), false, false, Kind::unsupported, false,
         "Gemma 4 26B A4B not available on this computer",
         D::gemma426BA4B().runtimeSupport.reason() + " " + D::gemma426BA4B().runtimeSupport.nextStep()},
        {"no service, experimental", D::gemma4E2B(), true, false, Kind::installedButRuntimeUnavailable, true,
         "Gemma 4 E2B installed",
         D::gemma4E2B().fileName + " is stored locally. The model asset is ready, but the local runtime is still missing from this build."},
        {"ready, experimental", D::gemma4E2B(), true, true, Kind::ready, true, "Gemma 4 E2B installed (experimental)",
         "The local model is installed and the runtime is available. This model is still experimental on this "
         "computer."},
        {"ready, mac experimental", D::codeGemma7B(), true, true, Kind::ready, true,
         "CodeGemma 7B installed (experimental)",
         "The local model is installed and the runtime is available. This model is still experimental on this "
         "computer."},
        {"ready, supported", D::gemma31B(), true, true, Kind::ready, true, "Gemma 3 1B installed",
         "The local model is installed and the native runtime bridge is available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto status = LocalModelStatus::of(c.descriptor, c.installed ? std::optional(file) : std::nullopt, c.runtime);
        EXPECT_EQ(status.kind(), c.kind);
        EXPECT_EQ(status.descriptor(), c.descriptor);
        EXPECT_EQ(status.fileURL().has_value(), c.installed);
        EXPECT_EQ(status.isInstalled(), c.isInstalled);
        EXPECT_EQ(status.title(), c.title);
        EXPECT_EQ(status.detail(), c.detail);
    }
}

TEST(LocalModelStatus, EqualOnlyWithTheSameCaseDescriptorAndFile) {
    const auto a = LocalModelStatus::ready(D::gemma4E2B(), "/m/a");
    EXPECT_EQ(a, LocalModelStatus::ready(D::gemma4E2B(), "/m/a"));
    EXPECT_NE(a, LocalModelStatus::ready(D::gemma4E2B(), "/m/b"));
    EXPECT_NE(a, LocalModelStatus::installedButRuntimeUnavailable(D::gemma4E2B(), "/m/a"));
    EXPECT_NE(a, LocalModelStatus::ready(D::gemma4E4B(), "/m/a"));
    EXPECT_EQ(LocalModelStatus::unsupported(D::gemma4E4B(), std::nullopt),
              LocalModelStatus::unsupported(D::gemma4E4B(), std::nullopt));
}

}  // namespace
}  // namespace velmora::inference
