#include "platform/xdg.h"

#include <gtest/gtest.h>

#include <system_error>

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

TEST(Xdg, PrivateRuntimeFolderIsRefusedWhenOthersMayEnterIt) {
    test::TempFolder home;
    test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", home.path().c_str());
    EXPECT_EQ(privateRuntimeFolder(), home.path());
    std::filesystem::permissions(home.path(), std::filesystem::perms::group_exec, std::filesystem::perm_options::add);
    EXPECT_THROW(privateRuntimeFolder(), std::system_error);
    std::filesystem::permissions(home.path(), std::filesystem::perms::group_exec, std::filesystem::perm_options::remove);
    // Without a runtime folder, the cache's own "run" is made private.
    test::ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    test::ScopedEnvironment cache("XDG_CACHE_HOME", (home.path() / "cache").c_str());
    EXPECT_EQ(privateRuntimeFolder(), home.path() / "cache" / "TolvaGemmaLocal" / "run");
}

}  // namespace
}  // namespace velmora::platform::xdg
