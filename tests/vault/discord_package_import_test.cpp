#include <gtest/gtest.h>

#include <fstream>

#include "export_fixtures.h"
#include "platform/atomic_file.h"
#include "vault/local_data_vault_operations.h"
#include "vault/local_export_import.h"
#include "vault_fixtures.h"
#include "zip_writer.h"

namespace velmora::vault::test {
namespace {

using Kind = LocalExportImportError::Kind;
namespace fs = std::filesystem;

// A package with a direct conversation (newer JSON layout), a server channel (older CSV
// layout), a channel with only an attachment, and account files that must be ignored.
std::vector<ZipEntry> packageEntries(const std::string& prefix = "") {
    return {
        {prefix + "account/user.json", R"({"username":"me","email":"me@example.com","phone":"+15550100"})"},
        {prefix + "messages/index.json",
         R"({"111":"Direct Message with mira#1234","222":"general in Hiking Club","333":null})"},
        {prefix + "messages/c111/channel.json", discordChannelJSON("111", "DM", nullptr, nullptr)},
        {prefix + "messages/c111/messages.json",
         R"([{"ID":5,"Timestamp":"2024-05-02 09:00:00.000000+00:00","Contents":"see you at <#777> https://maps.example.com/x at 7","Attachments":""},
             {"ID":4,"Timestamp":"2024-05-01 08:00:00+00:00","Contents":"hey <@9876543210> <:wave:123456789>!","Attachments":""},
             {"ID":6,"Timestamp":"2024-05-03 10:00:00+00:00","Contents":"","Attachments":"https://cdn.example.com/a.png"}])"},
        {prefix + "messages/222/channel.json", discordChannelJSON("222", "0", "general", "Hiking Club")},
        {prefix + "messages/222/messages.csv",
         "ID,Timestamp,Contents,Attachments\n"
         "10,2024-04-01 12:00:00.000000+00:00,\"Trail at 8, bring water\",\n"
         "11,2024-04-02 12:00:00+00:00,\"Line one\nline \"\"two\"\"\",\n"},
        {prefix + "messages/c333/channel.json", discordChannelJSON("333", "GUILD_TEXT", "memes", "Other")},
        {prefix + "messages/c333/messages.json", R"([{"ID":1,"Timestamp":"2024-05-05 00:00:00+00:00","Contents":"https://x.example.com","Attachments":""}])"},
        {prefix + "servers/index.json", R"({"999":"Hiking Club"})"},
    };
}

void expectTwoChannels(const LocalDataVaultSourceBackup& source, const std::string& name) {
    EXPECT_EQ(source.id, "local-discord");
    EXPECT_EQ(source.kind, LocalDataVaultSourceKind::discord);
    EXPECT_EQ(source.title, "Discord");
    EXPECT_EQ(source.subtitle, name);
    EXPECT_EQ(source.recordCount, 4);
    EXPECT_EQ(source.documentCount, 2);
    ASSERT_EQ(source.documents.size(), 2u);
    const auto& direct = source.documents[0];  // newest conversation first
    EXPECT_EQ(direct.title, "Direct Message with mira");
    EXPECT_EQ(direct.body, "[2024-05-01] hey :wave:!\n[2024-05-02] see you at at 7");
    EXPECT_EQ(direct.preview, "see you at at 7");
    EXPECT_EQ(direct.subtitle, "2 sent messages");
    EXPECT_EQ(direct.tags, (std::vector<std::string>{"discord", "local", "sent", "direct-message"}));
    EXPECT_EQ(direct.updatedAt, records::parseISO8601("2024-05-02T09:00:00Z"));
    const auto& channel = source.documents[1];
    EXPECT_EQ(channel.title, "#general · Hiking Club");
    EXPECT_EQ(channel.body, "[2024-04-01] Trail at 8, bring water\n[2024-04-02] Line one\nline \"two\"");
    EXPECT_EQ(channel.tags.back(), "server-channel");
    for (const auto& document : source.documents) {
        EXPECT_TRUE(document.isLocalOnly());
        for (const char* secret : {"111", "9876543210", "123456789", "me@example.com", "https://", "#1234"}) {
            EXPECT_EQ(document.body.find(secret), std::string::npos) << secret;
            EXPECT_EQ(document.title.find(secret), std::string::npos) << secret;
        }
    }
}

TEST(DiscordPackageImport, ZipAndUnpackedFolderGiveOneDocumentPerConversation) {
    velmora::test::TempFolder dir;
    writeZip(dir / "package.zip", packageEntries());
    expectTwoChannels(LocalDiscordPackageImporter::importPackage(dir / "package.zip", at(9)), "package.zip");

    for (const auto& entry : packageEntries()) {
        fs::path path = dir / "unpacked" / entry.name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << entry.data;
    }
    expectTwoChannels(LocalDiscordPackageImporter::importPackage(dir / "unpacked", at(9)), "unpacked");

    writeZip(dir / "wrapped.zip", packageEntries("package/"));
    EXPECT_EQ(LocalDiscordPackageImporter::importPackage(dir / "wrapped.zip", at(9)).documents.size(), 2u);
}

TEST(DiscordPackageImport, RefusedPackagesLeaveTheVaultUnchanged) {
    velmora::test::TempFolder dir;
    auto good = packageEntries();
    struct Case {
        const char* name;
        std::function<fs::path()> make;
        Kind kind;
        LocalExportReadLimits limits;
    };
    auto zipWith = [&](const char* file, std::vector<ZipEntry> entries) {
        return [&dir, file, entries] {
            writeZip(dir / file, entries);
            return dir / file;
        };
    };
    auto plus = [&good](ZipEntry extra) {
        auto entries = good;
        entries.push_back(std::move(extra));
        return entries;
    };
    const std::vector<Case> table = {
        {"zip slip", zipWith("slip.zip", plus({"messages/../../evil.json", "[]"})), Kind::unsafeArchiveEntry, {}},
        {"absolute path", zipWith("abs.zip", plus({"/messages/index.json", "{}"})), Kind::unsafeArchiveEntry, {}},
        {"link", zipWith("link.zip", plus({"messages/c1", "", "/home"})), Kind::unsafeArchiveEntry, {}},
        {"entry over the bound", zipWith("bomb.zip", plus({"messages/c9/messages.json", "[" + std::string(3 << 20, ' ') + "]"})),
         Kind::archiveTooLarge, {1 << 20, 8 << 20, 1000}},
        {"truncated",
         [&] {
             writeZip(dir / "whole.zip", good);
             std::string bytes = platform::readFile(dir / "whole.zip");
             std::ofstream(dir / "cut.zip", std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
             return dir / "cut.zip";
         },
         Kind::malformedArchive, {}},
        {"not a package", zipWith("other.zip", {{"conversations.json", "[]"}}), Kind::notMessagePackage, {}},
        {"not a zip file", [&] { std::ofstream(dir / "notes.txt") << "hello"; return dir / "notes.txt"; },
         Kind::notMessagePackage, {}},
        {"no sent messages", zipWith("quiet.zip", {{"messages/index.json", "{\"1\":\"x\"}"}}), Kind::noSentMessages, {}},
        {"link in a folder",
         [&] {
             fs::create_directories(dir / "folder/messages/c1");
             std::ofstream(dir / "folder/messages/c1/messages.json") << "[]";
             fs::create_symlink("/etc", dir / "folder/messages/c2");
             return dir / "folder";
         },
         Kind::unsafeArchiveEntry, {}},
        {"missing", [&] { return dir / "missing.zip"; }, Kind::unreadableFile, {}},
    };
    VaultStoreFixture f;
    LocalDataVault vault{"ann", at(1), {makeSource("local-discord", LocalDataVaultSourceKind::discord, at(1))}};
    f.store.save(vault);
    std::string before = platform::readFile(f.store.encryptedVaultURL("ann"));
    for (const auto& c : table) {
        fs::path package = c.make();
        try {
            importLocalDiscordPackage(f.store, "ann", vault, package, at(9), c.limits);
            ADD_FAILURE() << c.name << " was imported";
        } catch (const LocalExportImportError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
        }
        EXPECT_EQ(platform::readFile(f.store.encryptedVaultURL("ann")), before) << c.name;
    }
    // A good package replaces the earlier import.
    writeZip(dir / "package.zip", good);
    auto imported = importLocalDiscordPackage(f.store, "ann", vault, dir / "package.zip", at(9), {});
    ASSERT_EQ(imported.sources.size(), 1u);
    EXPECT_EQ(imported.sources[0].documentCount, 2);
    auto forgotten = removeVaultSource(f.store, "ann", imported, kLocalDiscordSourceID);
    ASSERT_TRUE(forgotten);
    EXPECT_TRUE(forgotten->sources.empty());
}

}  // namespace
}  // namespace velmora::vault::test
