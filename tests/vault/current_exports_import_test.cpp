#include <gtest/gtest.h>

#include "current_export_fixtures.h"
#include "vault/local_export_import.h"
#include "vault/local_export_scanner.h"
#include "vault_fixtures.h"

namespace velmora::vault::test {
namespace {

namespace fs = std::filesystem;
using Kind = LocalExportImportError::Kind;

Date epoch(std::int64_t seconds) { return Date{std::chrono::seconds(seconds)}; }

struct ExpectedDocument {
    std::string title;
    std::string body;
    std::optional<Date> updatedAt;
};

void expectDocuments(const LocalDataVaultSourceBackup& source, const std::vector<ExpectedDocument>& expected,
                     const std::string& context) {
    ASSERT_EQ(source.documents.size(), expected.size()) << context;
    EXPECT_EQ(source.documentCount, static_cast<int>(expected.size())) << context;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& document = source.documents[i];
        EXPECT_EQ(document.title, expected[i].title) << context << " #" << i;
        EXPECT_EQ(document.body, expected[i].body) << context << " #" << i;
        EXPECT_EQ(document.updatedAt, expected[i].updatedAt) << context << " #" << i;
    }
}

const std::vector<ExpectedDocument>& expectedChatDocuments() {
    static const std::vector<ExpectedDocument> documents = {
        {"Porto by voice", "User: Should we go to Porto in May?\n\nAssistant: May is lovely in Porto.", epoch(1714600000)},
        {"Tram times",
         "User: When does tram 28 run?\n\nAssistant: Every 10 minutes. Start at Martim Moniz.\n\nUser: Thanks",
         epoch(1714700000)},
        {"Second shard", "User: Is this in the second file?\n\nAssistant: Yes.", epoch(1714800000)},
    };
    return documents;
}

const std::vector<ExpectedDocument>& expectedPackageDocuments() {
    using namespace std::chrono;
    static const std::vector<ExpectedDocument> documents = {
        {"Climbing crew", "[2023-01-02] Bouldering tonight?", *records::parseISO8601("2023-01-02T10:00:00Z")},
        {"Direct Message with mira", "[2022-09-08] are you free tomorrow?\n[2022-09-09] see you soon",
         *records::parseISO8601("2022-09-09T00:14:25Z")},
        {"Direct messages", "[2021-06-01] hello all", *records::parseISO8601("2021-06-01T08:00:00Z")},
        {"#général · Wandergruppe", "[2020-11-29] Who's coming?\n[2020-11-30] Trail at 8",
         *records::parseISO8601("2020-11-30T23:30:03Z") + milliseconds(690)},
    };
    return documents;
}

// The two locales the imports must not depend on.
constexpr const char* kLocales[] = {"C", "C.UTF-8"};

TEST(CurrentExportsImport, SplitChatExportFromZipFolderAndOneShard) {
    velmora::test::TempFolder dir;
    writeZip(dir / "flagged.zip", shardedChatExport("Exportación/"), ZipNames::flaggedUTF8);
    writeZip(dir / "unflagged.zip", shardedChatExport(), ZipNames::unflagged);
    writeFolder(dir / "unpacked", shardedChatExport());
    const fs::path inputs[] = {dir / "flagged.zip", dir / "unflagged.zip", dir / "unpacked",
                               dir / "unpacked/conversations-001.json"};
    for (const char* locale : kLocales) {
        ScopedProcessLocale scoped(locale);
        for (const auto& input : inputs) {
            std::string context = std::string(locale) + " " + input.filename().string();
            auto source = LocalChatGPTExportImporter::importFile(input, at(9));
            expectDocuments(source, expectedChatDocuments(), context);
            EXPECT_EQ(source.recordCount, 7) << context;
            EXPECT_EQ(source.subtitle, input.filename().string());
            EXPECT_EQ(source.documents[0].subtitle, "2 messages");
            for (const auto& document : source.documents) {
                for (const char* leftover : {"\xEE\x88", "prompt", "sediment", "asset_pointer", "image generated"}) {
                    EXPECT_EQ(document.body.find(leftover), std::string::npos) << context << ": " << leftover;
                }
            }
        }
    }
}

TEST(CurrentExportsImport, MissingShardsRefuseInsteadOfImportingPart) {
    velmora::test::TempFolder dir;
    auto entries = shardedChatExport();
    auto renamed = entries;
    renamed[0].name = "conversations-002.json";  // 000 and 002 without 001
    writeZip(dir / "gap.zip", renamed);
    fs::create_directories(dir / "alone");
    writeFolder(dir / "alone", {entries[0]});  // 001 without 000
    for (const fs::path& input : {dir / "gap.zip", dir / "alone/conversations-001.json", dir / "alone"}) {
        try {
            LocalChatGPTExportImporter::importFile(input, at(9));
            ADD_FAILURE() << input << " was imported";
        } catch (const LocalExportImportError& error) {
            EXPECT_EQ(error.kind(), Kind::incompleteChatExport) << input;
            EXPECT_STREQ(error.what(),
                         "Part of this ChatGPT export is missing, so nothing was imported. Choose the whole ZIP or its "
                         "unpacked folder.");
        }
    }
}

TEST(CurrentExportsImport, MessagePackagesOfEveryLayoutFromZipAndFolder) {
    velmora::test::TempFolder dir;
    const char* folders[] = {"messages", "Messages", "Nachrichten", "Wiadomości", "メッセージ"};
    int made = 0;
    for (const char* folder : folders) {
        for (ZipNames names : {ZipNames::flaggedUTF8, ZipNames::unflagged}) {
            fs::path zip = dir / ("package-" + std::to_string(made) + ".zip");
            writeZip(zip, currentMessagePackage(folder, made % 2 ? "package/" : ""), names);
            fs::path unpacked = dir / ("unpacked-" + std::to_string(made++));
            writeFolder(unpacked, currentMessagePackage(folder));
            for (const char* locale : kLocales) {
                ScopedProcessLocale scoped(locale);
                for (const fs::path& input : {zip, unpacked}) {
                    std::string context = std::string(locale) + " " + folder + " " + input.filename().string();
                    auto source = LocalDiscordPackageImporter::importPackage(input, at(9));
                    expectDocuments(source, expectedPackageDocuments(), context);
                    EXPECT_EQ(source.recordCount, 6) << context;
                }
            }
        }
    }
}

TEST(CurrentExportsImport, ScannersFindSplitExportsAndTranslatedPackageFolders) {
    velmora::test::TempFolder home;
    velmora::test::ScopedEnvironment homeVariable("HOME", home.path().c_str());
    velmora::test::ScopedEnvironment config("XDG_CONFIG_HOME", (home / "config").c_str());
    writeFolder(home / "Downloads/chat-export", shardedChatExport());
    writeFolder(home / "Downloads/Paket", currentMessagePackage("Nachrichten"));
    writeFolder(home / "Documents/Pakiet", currentMessagePackage("Wiadomości"));
    writeFolder(home / "Documents/notes", {{"Lists/index.json", "{}"}, {"Lists/drafts/a.txt", "x"}});

    auto chat = LocalChatGPTFileScanner::scanStandardLocations(16);
    ASSERT_EQ(chat.size(), 1u);  // one candidate for the whole split export
    EXPECT_EQ(chat[0].url, home / "Downloads/chat-export/conversations-000.json");
    EXPECT_EQ(chat[0].kind, LocalChatGPTFileCandidate::Kind::conversationsJSON);

    auto packages = LocalDiscordExportScanner::scanStandardLocations(12);
    std::vector<fs::path> found;
    for (const auto& candidate : packages) found.push_back(candidate.url);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<fs::path>{home / "Documents/Pakiet", home / "Downloads/Paket"}));
    for (const auto& candidate : packages) EXPECT_EQ(candidate.kind, LocalDiscordExportCandidate::Kind::extractedFolder);
}

}  // namespace
}  // namespace velmora::vault::test
