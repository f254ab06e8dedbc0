#include "platform/outside_file.h"
#include "platform/private_copy_folder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "test_support/temp_folder.h"

namespace velmora::platform {
namespace {
namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(OutsideFile, RefusesEverythingButARegularFileAtOnce) {
    test::TempFolder folder;
    const fs::path fifo = folder.path() / "fifo", dir = folder.path() / "dir", big = folder.path() / "big",
                   link = folder.path() / "zero", socketPath = folder.path() / "socket";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir);
    writeText(big, std::string(101, 'x'));
    fs::create_symlink("/dev/zero", link);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool bound = socketPath.native().size() < sizeof address.sun_path &&
                       ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const struct {
        fs::path path;
        OutsideFileError::Kind kind;
    } cases[] = {
        {fifo, OutsideFileError::Kind::notRegular},      {dir, OutsideFileError::Kind::notRegular},
        {"/dev/zero", OutsideFileError::Kind::notRegular}, {link, OutsideFileError::Kind::notRegular},
        {bound ? socketPath : dir, OutsideFileError::Kind::notRegular}, {big, OutsideFileError::Kind::tooLarge},
        {folder.path() / "absent", OutsideFileError::Kind::missing},
    };
    for (const auto& c : cases) {
        try {
            (void)OutsideFile::open(c.path, 100);
            ADD_FAILURE() << c.path << " was opened";
        } catch (const OutsideFileError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.path;
        }
    }
    ::close(s);
    EXPECT_EQ(readOutsideFile(big, 101), std::string(101, 'x'));
}

TEST(OutsideFile, CopiesAndReadsOnlyTheSizeItHadWhenOpened) {
    test::TempFolder folder;
    const fs::path source = folder.path() / "source";
    writeText(source, "abc");
    auto file = OutsideFile::open(source, 10);
    std::ofstream(source, std::ios::app) << "defghijklmnop";
    file.copyTo(folder.path() / "copy");
    EXPECT_EQ(readOutsideFile(folder.path() / "copy", 10), "abc");
    EXPECT_EQ(fs::status(folder.path() / "copy").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(OutsideLineReader, CutsOverlongLinesInFixedMemory) {
    test::TempFolder folder;
    const fs::path source = folder.path() / "lines";
    writeText(source, "one\r\n" + std::string(200000, 'y') + "\nthree\n\nlast");
    auto file = OutsideFile::open(source, 1 << 20);
    OutsideLineReader reader(file, 16);
    std::vector<std::pair<std::string, bool>> lines;
    std::string_view line;
    bool truncated = false;
    while (reader.next(line, truncated)) lines.emplace_back(std::string(line), truncated);
    const std::vector<std::pair<std::string, bool>> expected{
        {"one\r", false}, {std::string(16, 'y'), true}, {"three", false}, {"", false}, {"last", false}};
    EXPECT_EQ(lines, expected);
}

TEST(PrivateCopyFolder, StaleFoldersGoAndLiveOnesStay) {
    test::TempFolder root;
    fs::create_directories(root / "copy-killed");  // a reader killed before it took its lock
    std::ofstream(root / "copy-killed" / "history.sqlite") << "plain copy";
    fs::create_directories(root / "other");
    {
        PrivateCopyFolder live(root.path(), "copy-");
        std::ofstream(live.path() / "data") << "x";
        EXPECT_EQ(PrivateCopyFolder::removeStale(root.path(), "copy-"), 1u);
        EXPECT_TRUE(fs::exists(live.path() / "data"));
        EXPECT_FALSE(fs::exists(root / "copy-killed"));
        EXPECT_EQ(fs::status(live.path()).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_TRUE(fs::exists(root / "other"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace velmora::platform
