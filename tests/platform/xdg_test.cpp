#include "platform/xdg.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace velmora::platform::xdg {
namespace {

TEST(Xdg, UsesAbsoluteVariablesAndFallsBackToHome) {
    test::ScopedEnvironment home("HOME", "/home/someone");
    {
        test::ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
        test::ScopedEnvironment cache("XDG_CACHE_HOME", "relative/ignored");
        test::ScopedEnvironment config("XDG_CONFIG_HOME", "");
        EXPECT_EQ(applicationSupportFolder(), "/srv/data/TolvaGemmaLocal");
        EXPECT_EQ(applicationCacheFolder(), "/home/someone/.cache/TolvaGemmaLocal");
        EXPECT_EQ(preferencesFolder(), "/home/someone/.config/app.velmora.VelmoraLocal");
    }
    test::ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(dataHome(), "/home/someone/.local/share");
    test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", "run");
    EXPECT_FALSE(runtimeFolder());
}

}  // namespace
}  // namespace velmora::platform::xdg
