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

Date epoch(double seconds) {
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds))};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void expectTwoConversations(const LocalDataVaultSourceBackup& source, const std::string& fileName) {
    EXPECT_EQ(source.id, "local-chatgpt-export");
    EXPECT_EQ(source.kind, LocalDataVaultSourceKind::localChatGPT);
    EXPECT_EQ(source.title, "Private ChatGPT");
    EXPECT_EQ(source.subtitle, fileName);
    EXPECT_EQ(source.lastSyncedAt, at(9));
    EXPECT_EQ(source.documentCount, 2);
    EXPECT_EQ(source.recordCount, 5);
    ASSERT_EQ(source.documents.size(), 2u);
    const auto& first = source.documents[0];
    EXPECT_EQ(first.title, "Lisbon trip ideas");
    EXPECT_EQ(first.body, "User: Where should we eat in Lisbon?\n\nAssistant: Try Time Out Market.\n\nUser: Thanks!");
    EXPECT_EQ(first.preview, "Where should we eat in Lisbon?");
    EXPECT_EQ(first.subtitle, "3 messages");
    EXPECT_EQ(first.updatedAt, epoch(1714561200.5));
    EXPECT_EQ(first.sourceID, "local-chatgpt-export");
    EXPECT_TRUE(first.isLocalOnly());
    const auto& second = source.documents[1];
    EXPECT_EQ(second.title, "Untitled conversation");
    EXPECT_EQ(second.body, "User: Hi ünïcödé\n\nAssistant: Hello again");
    EXPECT_EQ(second.updatedAt, epoch(1714600020));
    EXPECT_NE(first.id, second.id);
}

TEST(ChatExportImport, ConversationsJSONFileAndZIPGiveOneDocumentPerConversation) {
    velmora::test::TempFolder dir;
    writeText(dir / "conversations.json", twoConversationsJSON());
    expectTwoConversations(LocalChatGPTExportImporter::importFile(dir / "conversations.json", at(9)), "conversations.json");

    writeZip(dir / "export.ZIP", {{"file-abc.png", std::string(4096, '\x89')},
                                  {"chat.html", "<html></html>"},
                                  {"conversations.json", twoConversationsJSON()},
                                  {"user.json", "{\"email\":\"me@example.com\"}"}});
    expectTwoConversations(LocalChatGPTExportImporter::importFile(dir / "export.ZIP", at(9)), "export.ZIP");
}

TEST(ChatExportImport, TextAndMarkdownTranscripts) {
    velmora::test::TempFolder dir;
    writeText(dir / "chats.md",
              "# Weekend plans\n**You:** Should we hike on Saturday?\n**ChatGPT:** Yes, the weather looks good.\n"
              "It will be sunny.\n\n# Recipes\n## User\nHow do I make pastel de nata?\n## Assistant\nStart with puff "
              "pastry.\n\n# Empty heading\njust words\n");
    writeText(dir / "notes.txt", "\xEF\xBB\xBFUser: hi there\r\nAssistant said: hello\r\n");
    struct Case {
        fs::path file;
        std::vector<std::pair<std::string, std::string>> documents;  // title, body
    };
    const std::vector<Case> table = {
        {dir / "chats.md",
         {{"Weekend plans", "User: Should we hike on Saturday?\n\nAssistant: Yes, the weather looks good.\nIt will be sunny."},
          {"Recipes", "User: How do I make pastel de nata?\n\nAssistant: Start with puff pastry."}}},
        {dir / "notes.txt", {{"notes", "User: hi there\n\nAssistant: hello"}}},
    };
    for (const auto& c : table) {
        auto source = LocalChatGPTExportImporter::importFile(c.file, at(9));
        ASSERT_EQ(source.documents.size(), c.documents.size()) << c.file;
        for (std::size_t i = 0; i < c.documents.size(); ++i) {
            EXPECT_EQ(source.documents[i].title, c.documents[i].first);
            EXPECT_EQ(source.documents[i].body, c.documents[i].second);
        }
    }
    // A ZIP holding only transcripts.
    writeZip(dir / "t.zip", {{"export/notes.txt", "User: hi there\nAssistant: hello"}, {"readme.pdf", "%PDF"}});
    auto zipped = LocalChatGPTExportImporter::importFile(dir / "t.zip", at(9));
    ASSERT_EQ(zipped.documents.size(), 1u);
    EXPECT_EQ(zipped.documents[0].updatedAt, epoch(1714557600));  // the entry's date
}

TEST(ChatExportImport, RefusedExportsLeaveTheVaultUnchanged) {
    velmora::test::TempFolder dir;
    std::string conversations = twoConversationsJSON();
    writeZip(dir / "good.zip", {{"conversations.json", conversations}});
    std::string goodZip = platform::readFile(dir / "good.zip");

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* fileName;
        Kind kind;
        LocalExportReadLimits limits;
    };
    const LocalExportReadLimits small{1 << 20, 3 << 20, 100};
    const std::vector<Case> table = {
        {"zip slip", [&](auto& p) { writeZip(p, {{"conversations.json", conversations}, {"../evil.txt", "x"}}); },
         "slip.zip", Kind::unsafeArchiveEntry, {}},
        {"nested zip slip", [&](auto& p) { writeZip(p, {{"a/../../evil.txt", "x"}, {"conversations.json", conversations}}); },
         "slip2.zip", Kind::unsafeArchiveEntry, {}},
        {"absolute path", [&](auto& p) { writeZip(p, {{"/home/evil.txt", "x"}}); }, "abs.zip", Kind::unsafeArchiveEntry, {}},
        {"link", [&](auto& p) { writeZip(p, {{"conversations.json", "", "/etc/passwd"}}); }, "link.zip",
         Kind::unsafeArchiveEntry, {}},
        {"entry over the bound",
         [&](auto& p) { writeZip(p, {{"conversations.json", "[" + std::string(5 << 20, ' ') + "]"}}); }, "bomb.zip",
         Kind::archiveTooLarge, small},
        {"total over the bound",
         [&](auto& p) {
             std::string big(900 << 10, ' ');
             writeZip(p, {{"a.txt", big}, {"b.txt", big}, {"c.txt", big}, {"d.txt", big}});
         },
         "many.zip", Kind::archiveTooLarge, small},
        {"too many entries",
         [&](auto& p) {
             std::vector<ZipEntry> entries;
             for (int i = 0; i < 150; ++i) entries.push_back({"f" + std::to_string(i) + ".png", "x"});
             writeZip(p, entries);
         },
         "entries.zip", Kind::archiveTooLarge, small},
        {"truncated zip", [&](auto& p) { writeText(p, goodZip.substr(0, goodZip.size() / 2)); }, "cut.zip",
         Kind::malformedArchive, {}},
        {"not a zip", [&](auto& p) { writeText(p, "just text"); }, "fake.zip", Kind::malformedArchive, {}},
        {"zip without export", [&](auto& p) { writeZip(p, {{"photo.png", "\x89PNG"}}); }, "photos.zip",
         Kind::notChatExport, {}},
        {"json object", [&](auto& p) { writeText(p, "{\"a\": 1}"); }, "other.json", Kind::notChatExport, {}},
        {"json list of numbers", [&](auto& p) { writeText(p, "[1, 2]"); }, "numbers.json", Kind::notChatExport, {}},
        {"broken json", [&](auto& p) { writeText(p, conversations.substr(0, conversations.size() / 2)); }, "half.json",
         Kind::notChatExport, {}},
        {"binary file", [&](auto& p) { writeText(p, std::string("\x89PNG\r\n\x1a\n\0\0", 10)); }, "image.png",
         Kind::notChatExport, {}},
        {"text without turns", [&](auto& p) { writeText(p, "Shopping list\n- milk\n"); }, "list.txt", Kind::notChatExport,
         {}},
        {"no text in conversations", [&](auto& p) { writeText(p, "[{\"title\":\"x\",\"mapping\":{}}]"); }, "empty.json",
         Kind::noChatConversations, {}},
        {"missing file", [](auto&) {}, "missing.json", Kind::unreadableFile, {}},
    };
    VaultStoreFixture f;
    LocalDataVault vault{"ann", at(1), {makeSource("memories", LocalDataVaultSourceKind::memories, at(1))}};
    f.store.save(vault);
    std::string before = platform::readFile(f.store.encryptedVaultURL("ann"));
    for (const auto& c : table) {
        fs::path file = dir / c.fileName;
        c.make(file);
        try {
            importLocalChatGPTExport(f.store, "ann", vault, file, at(9), c.limits);
            ADD_FAILURE() << c.name << " was imported";
        } catch (const LocalExportImportError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
            EXPECT_FALSE(std::string(error.what()).empty());
        }
        EXPECT_EQ(platform::readFile(f.store.encryptedVaultURL("ann")), before) << c.name;
    }
    // The good export goes in next to the existing source.
    auto imported = importLocalChatGPTExport(f.store, "ann", vault, dir / "good.zip", at(9), {});
    EXPECT_EQ(imported.sources.size(), 2u);
    EXPECT_EQ(imported.sources[0].id, "local-chatgpt-export");
    EXPECT_EQ(f.store.load("ann"), imported);
}

}  // namespace
}  // namespace velmora::vault::test

namespace velmora::vault::test {
namespace {

// An export of a few megabytes: the two conversations repeated.
std::string largeConversationsJSON(int copies) {
    std::string two = twoConversationsJSON();
    std::string inner = two.substr(1, two.size() - 2);
    std::string json = "[" + inner;
    for (int i = 1; i < copies; ++i) json += "," + inner;
    return json + "]";
}

TEST(ChatExportImport, ReportsBytesReadAndStopsWhenAsked) {
    velmora::test::TempFolder dir;
    const std::string json = largeConversationsJSON(6000);
    writeText(dir / "conversations.json", json);
    fs::create_directories(dir / "unpacked");
    writeText(dir / "unpacked" / "conversations.json", json);
    writeZip(dir / "export.zip", {{"conversations.json", json}});

    for (const char* name : {"conversations.json", "unpacked", "export.zip"}) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
        LocalExportReadLimits limits;
        limits.onProgress = [&](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); };
        auto source = LocalChatGPTExportImporter::importFile(dir / name, at(9), limits);
        EXPECT_EQ(source.documentCount, 12000) << name;
        ASSERT_FALSE(reports.empty()) << name;
        for (std::size_t i = 1; i < reports.size(); ++i) {
            EXPECT_GE(reports[i].first, reports[i - 1].first) << name;
            EXPECT_EQ(reports[i].second, reports[0].second) << name;
        }
        EXPECT_EQ(reports.back().first, reports.back().second) << name << ": ends at its total";
        EXPECT_GT(reports.back().second, 0u) << name;
    }

    // A stop asked for during the read ends it as cancelled, and the vault stays as it was.
    VaultStoreFixture f;
    LocalDataVault vault{"ann", at(1), {makeSource("memories", LocalDataVaultSourceKind::memories, at(1))}};
    f.store.save(vault);
    const std::string before = platform::readFile(f.store.encryptedVaultURL("ann"));
    for (const char* name : {"conversations.json", "unpacked", "export.zip"}) {
        std::stop_source stop;
        LocalExportReadLimits limits;
        limits.stop = stop.get_token();
        limits.onProgress = [&](std::uint64_t, std::uint64_t) { stop.request_stop(); };
        try {
            importLocalChatGPTExport(f.store, "ann", vault, dir / name, at(9), limits);
            ADD_FAILURE() << name << " was imported";
        } catch (const LocalExportImportError& error) {
            EXPECT_EQ(error.kind(), Kind::cancelled) << name;
        }
        EXPECT_TRUE(platform::readFile(f.store.encryptedVaultURL("ann")) == before) << name;
    }
}

}  // namespace
}  // namespace velmora::vault::test
