#include <gtest/gtest.h>

#include <fstream>

#include "vault/local_export_scanner.h"
#include "vault_fixtures.h"

namespace velmora::vault::test {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path, int ageHours) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(ageHours));
}

TEST(LocalExportScanner, FindsRanksAndLimitsCandidates) {
    velmora::test::TempFolder home;
    velmora::test::ScopedEnvironment homeVariable("HOME", home.path().c_str());
    velmora::test::ScopedEnvironment config("XDG_CONFIG_HOME", (home / "config").c_str());
    fs::create_directories(home / "config");
    std::ofstream(home / "config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
    std::string hex(64, 'a');
    touch(home / "Fetched" / (hex + "-2024-05-01-10-00-00.zip"), 5);
    touch(home / "Fetched/old/conversations.json", 50);
    touch(home / "Desktop/my-chatgpt-notes.md", 1);
    touch(home / "Desktop/ChatGPT backup.zip", 2);
    touch(home / "Documents/a/b/c/conversations.json", 1);     // four levels down: found
    touch(home / "Documents/a/b/c/d/conversations.json", 1);   // five levels down: not searched
    touch(home / "Documents/.hidden/conversations.json", 1);
    touch(home / "Documents/holiday.zip", 1);
    fs::create_symlink(home / "Fetched", home / "Documents/link");
    touch(home / "Downloads/conversations.json", 1);  // not the configured download folder

    auto folders = standardExportFolders();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], home / "Fetched");

    auto found = LocalChatGPTFileScanner::scanStandardLocations(16);
    std::vector<std::string> names;
    for (const auto& c : found) names.push_back(fs::relative(c.url, home.path()).string());
    EXPECT_EQ(names, (std::vector<std::string>{"Documents/a/b/c/conversations.json", "Fetched/old/conversations.json",
                                               "Fetched/" + hex + "-2024-05-01-10-00-00.zip",
                                               "Desktop/ChatGPT backup.zip", "Desktop/my-chatgpt-notes.md"}));
    EXPECT_EQ(found[0].kind, LocalChatGPTFileCandidate::Kind::conversationsJSON);
    EXPECT_EQ(found[4].kind, LocalChatGPTFileCandidate::Kind::textExport);
    EXPECT_EQ(found[1].locationLabel(), "~/Fetched/old");
    EXPECT_EQ(found[1].sizeBytes, 1);
    EXPECT_TRUE(found[1].modifiedAt);
    EXPECT_EQ(LocalChatGPTFileScanner::scanStandardLocations(2).size(), 2u);

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(LocalChatGPTFileScanner::scanStandardLocations(16, stopped.get_token()).empty());
}

TEST(LocalExportScanner, FindsMessagePackagesAndUnpackedFolders) {
    velmora::test::TempFolder home;
    velmora::test::ScopedEnvironment homeVariable("HOME", home.path().c_str());
    velmora::test::ScopedEnvironment config("XDG_CONFIG_HOME", (home / "config").c_str());
    touch(home / "Downloads/package.zip", 3);
    touch(home / "Downloads/discord-data.zip", 1);
    touch(home / "Downloads/unpacked/messages/index.json", 9);
    touch(home / "Downloads/unpacked/messages/c1/messages.json", 9);
    touch(home / "Desktop/photos.zip", 1);
    auto found = LocalDiscordExportScanner::scanStandardLocations(12);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].url, home / "Downloads/unpacked");
    EXPECT_EQ(found[0].kind, LocalDiscordExportCandidate::Kind::extractedFolder);
    EXPECT_EQ(found[0].sizeBytes, 0);
    EXPECT_EQ(found[1].url.filename(), "package.zip");
    EXPECT_EQ(found[2].url.filename(), "discord-data.zip");
    EXPECT_EQ(found[2].locationLabel(), "~/Downloads");
}

TEST(LocalExportScanner, Messages) {
    EXPECT_EQ(chatExportScanMessage(1), "Found 1 likely ChatGPT export. Nothing has been opened or imported yet.");
    EXPECT_EQ(chatExportScanMessage(3), "Found 3 likely ChatGPT exports. Nothing has been opened or imported yet.");
    EXPECT_EQ(discordScanMessage(2), "Found 2 likely Discord packages. Nothing has been opened or imported yet.");
    EXPECT_EQ(discordScanMessage(0),
              "No likely Discord data package was found in Downloads, Desktop, or Documents. You can still choose a ZIP "
              "manually.");
    EXPECT_EQ(chatExportImportMessage("export.zip"),
              "export.zip is indexed locally. The original export was not copied into Tolva, nothing was analyzed during "
              "import, and only your active local model can interpret it when you ask.");
}

}  // namespace
}  // namespace velmora::vault::test
