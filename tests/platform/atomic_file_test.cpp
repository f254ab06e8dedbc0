#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support/temp_folder.h"

namespace velmora::platform {
namespace {
namespace fs = std::filesystem;

mode_t modeOf(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::stat(p.c_str(), &info), 0);
    return info.st_mode & 0777;
}

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    test::TempFolder dir;
    const auto target = dir / "doc.json";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, "second");
    EXPECT_EQ(readFile(target), "second");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, AnAbandonedWriterLeavesTheOldFile) {
    test::TempFolder dir;
    const auto target = dir / "doc.json";
    writeFileAtomically(target, "old");
    {
        AtomicFileWriter writer(target);
        writer.write("new, never committed");
        writer.sync();
        EXPECT_EQ(readFile(writer.temporaryPath()), "new, never committed");
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, CreatesPrivateFoldersAndReportsFailuresWithThePath) {
    test::TempFolder dir;
    const auto nested = dir / "a/b/c";
    createPrivateDirectories(nested);
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(nested), 0700u);
    writeFileAtomically(dir / "file", "x");
    EXPECT_THROW(createPrivateDirectories(dir / "file" / "sub"), fs::filesystem_error);
    try {
        readFile(dir / "missing");
        FAIL();
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.path1(), dir / "missing");
    }
    EXPECT_THROW(writeFileAtomically(dir / "no-such-folder" / "f", "x"), fs::filesystem_error);
}

}  // namespace
}  // namespace velmora::platform
