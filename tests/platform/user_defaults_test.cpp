#include "platform/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "test_support/temp_folder.h"

namespace velmora::platform {
namespace {
namespace fs = std::filesystem;

TEST(UserDefaults, KeepsValuesAcrossInstancesInOneJsonDocument) {
    test::TempFolder dir;
    const auto file = dir / "config/app/defaults.json";
    {
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.value("missing"));
        defaults.set("app.velmora.VelmoraLocal.active-model-id", "gemma");
        defaults.setData("local.guest-workspace.v1", R"({"ownerKey":"local-guest-1"})");
        defaults.set("flag", true);
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.string("app.velmora.VelmoraLocal.active-model-id"), "gemma");
    EXPECT_EQ(reread.data("local.guest-workspace.v1"), R"({"ownerKey":"local-guest-1"})");
    EXPECT_EQ(reread.boolean("flag"), true);
    EXPECT_FALSE(reread.boolean("app.velmora.VelmoraLocal.active-model-id"));
    reread.remove("flag");
    EXPECT_FALSE(UserDefaults(file).value("flag"));
    EXPECT_TRUE(nlohmann::json::parse(readFile(file)).is_object());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(UserDefaults, TwoInstancesDoNotUndoEachOthersKeys) {
    test::TempFolder dir;
    UserDefaults a(dir / "defaults.json"), b(dir / "defaults.json");
    a.set("a", 1);
    b.set("b", 2);
    UserDefaults c(dir / "defaults.json");
    EXPECT_EQ(c.value("a"), 1);
    EXPECT_EQ(c.value("b"), 2);
}

TEST(UserDefaults, ADamagedFileIsMovedAsideNotLost) {
    test::TempFolder dir;
    const auto file = dir / "defaults.json";
    writeFileAtomically(file, "{not json");
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.damagedFileMovedTo());
    EXPECT_EQ(readFile(*defaults.damagedFileMovedTo()), "{not json");
    EXPECT_FALSE(defaults.value("x"));
    defaults.set("x", "y");
    EXPECT_EQ(UserDefaults(file).string("x"), "y");
}

TEST(UserDefaults, AFailedWriteThrowsAndChangesNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    test::TempFolder dir;
    UserDefaults defaults(dir / "ro/defaults.json");
    defaults.set("kept", 1);
    ::chmod((dir / "ro").c_str(), 0500);
    EXPECT_THROW(defaults.set("lost", 2), fs::filesystem_error);
    EXPECT_FALSE(defaults.value("lost"));
    ::chmod((dir / "ro").c_str(), 0700);
}

TEST(UserDefaults, AWriteIntoAnImpossiblePlaceThrowsAndChangesNothing) {
    test::TempFolder dir;
    writeFileAtomically(dir / "blocker", "a file where a folder should be");
    UserDefaults defaults(dir / "blocker/defaults.json");
    EXPECT_THROW(defaults.set("lost", 2), fs::filesystem_error);
    EXPECT_FALSE(defaults.value("lost"));
}

TEST(UserDefaults, ASoonChangeIsReadAtOnceAndWrittenBesideTheOthers) {
    test::TempFolder dir;
    const auto file = dir / "defaults.json";
    UserDefaults other(file);
    other.set("theirs", 1);
    {
        UserDefaults defaults(file);
        defaults.set("soon", "a", PreferenceWrite::soon);
        defaults.setData("data", R"({"x":1})", PreferenceWrite::soon);
        EXPECT_EQ(defaults.string("soon"), "a");
        // A synchronous change meanwhile neither drops nor outruns the queued ones.
        defaults.set("now", 2);
        EXPECT_EQ(defaults.string("soon"), "a");
        EXPECT_EQ(UserDefaults(file).string("soon"), "a");
        defaults.set("soon", "b", PreferenceWrite::soon);
        ASSERT_TRUE(defaults.flush());
        const UserDefaults reread(file);
        EXPECT_EQ(reread.string("soon"), "b");
        EXPECT_EQ(reread.data("data"), R"({"x":1})");
        EXPECT_EQ(reread.value("theirs"), 1);
        EXPECT_EQ(reread.value("now"), 2);
        // The last one queued is what the destructor leaves on disk.
        defaults.set("soon", "c", PreferenceWrite::soon);
    }
    EXPECT_EQ(UserDefaults(file).string("soon"), "c");
}

TEST(UserDefaults, ASoonChangeThatCannotBeWrittenStaysQueuedForTheNextTry) {
    test::TempFolder dir;
    writeFileAtomically(dir / "blocker", "a file where a folder should be");
    {
        UserDefaults defaults(dir / "blocker/defaults.json");
        defaults.set("kept", 1, PreferenceWrite::soon);
        EXPECT_FALSE(defaults.flush());
        EXPECT_EQ(defaults.value("kept"), 1);
        // Once the place can be written, the next change takes the earlier one with it.
        fs::remove(dir / "blocker");
        defaults.set("next", 2, PreferenceWrite::soon);
        EXPECT_TRUE(defaults.flush());
    }
    const UserDefaults reread(dir / "blocker/defaults.json");
    EXPECT_EQ(reread.value("kept"), 1);
    EXPECT_EQ(reread.value("next"), 2);
}

}  // namespace
}  // namespace velmora::platform
