#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

#include "test_support/temp_folder.h"

namespace velmora::platform {
namespace {

// What a child process finds: 1 when it could take the folder's lock, 0 when it is held.
int childTakes(const std::filesystem::path& folder, bool exitHolding = false) {
    const pid_t child = ::fork();
    if (child == 0) {
        auto lock = FolderLock::tryTake(folder);
        // Ends without destructors: a crashed holder lets go all the same.
        if (lock && exitHolding) ::_exit(1);
        ::_exit(lock ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FolderLock, OneHolderAtATimeInAndAcrossProcesses) {
    test::TempFolder home;
    const auto folder = home / "data" / "TolvaGemmaLocal";
    {
        auto first = FolderLock::tryTake(folder);
        ASSERT_TRUE(first);
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_FALSE(FolderLock::tryTake(folder)) << "a second open of the same folder in this process";
        EXPECT_EQ(childTakes(folder), 0) << "another process";
        FolderLock moved = std::move(*first);
        first.reset();
        EXPECT_EQ(childTakes(folder), 0) << "the moved lock still holds";
    }
    EXPECT_EQ(childTakes(folder, /*exitHolding=*/true), 1);
    // The child ended holding it; the kernel let go.
    EXPECT_TRUE(FolderLock::tryTake(folder));
}

TEST(FolderLock, RefusesALockFileThatIsNotARegularFile) {
    test::TempFolder home;
    std::filesystem::create_directories(home / "data");
    std::filesystem::create_symlink(home / "elsewhere", home / "data" / FolderLock::kLockFileName);
    EXPECT_THROW(FolderLock::tryTake(home / "data"), std::system_error);
    std::filesystem::create_directories(home / "other" / FolderLock::kLockFileName);
    EXPECT_THROW(FolderLock::tryTake(home / "other"), std::system_error);
}

}  // namespace
}  // namespace velmora::platform
