#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <functional>
#include <optional>

#include "platform/atomic_file.h"
#include "vault/local_export_import.h"
#include "export_fixtures.h"
#include "vault_fixtures.h"
#include "test_support/address_sanitizer.h"
#include "zip_writer.h"

namespace velmora::vault::test {
namespace {

namespace fs = std::filesystem;
using Kind = LocalExportImportError::Kind;

// The sanitizer keeps freed memory in quarantine.
constexpr bool kPlainAllocator = !VELMORA_ADDRESS_SANITIZER;

std::uint64_t statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::stoull(line.substr(std::string_view(field).size()));
    }
    return 0;
}

// The process's peak resident memory while `work` runs, beyond what it held before.
std::uint64_t peakGrowthBytes(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the present size
    std::uint64_t before = statusKiB("VmRSS:");
    work();
    std::uint64_t peak = statusKiB("VmHWM:");
    return peak > before ? (peak - before) * 1024 : 0;
}

// Sets the uncompressed size every header declares, leaving the data as it is.
void declareSize(const fs::path& zip, std::uint32_t size) {
    std::string bytes = platform::readFile(zip);
    auto patch = [&bytes, size](std::string_view signature, std::size_t offset) {
        for (auto at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
            std::uint32_t current;
            std::memcpy(&current, bytes.data() + at + offset, 4);
            if (current != 0) std::memcpy(bytes.data() + at + offset, &size, 4);
        }
    };
    patch(std::string_view("PK\x03\x04", 4), 22);  // local header
    patch(std::string_view("PK\x01\x02", 4), 24);  // central directory
    patch(std::string_view("PK\x07\x08", 4), 12);  // data descriptor
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
}

std::int64_t sizeDeclaredFor(const fs::path& zip, const std::string& name) {
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_filename(reader.get(), zip.c_str(), 1 << 16) != ARCHIVE_OK) return -1;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        if (name == archive_entry_pathname(entry)) return archive_entry_size(entry);
    }
    return -1;
}

TEST(ExportReadLimits, TheBoundFollowsPhysicalMemoryFarBelowFourGiB) {
    constexpr std::uint64_t MiB = 1 << 20;
    const std::pair<std::uint64_t, std::uint64_t> table[] = {
        {0, 64 * MiB}, {1024 * MiB, 64 * MiB}, {8192 * MiB, 256 * MiB}, {24576 * MiB, 768 * MiB},
        {std::uint64_t{256} << 30, 1024 * MiB},
    };
    for (auto [physical, bound] : table) {
        EXPECT_EQ(LocalExportReadLimits::boundForPhysicalMemory(physical), bound) << physical;
    }
    LocalExportReadLimits defaults;
    EXPECT_EQ(defaults.maxTotalBytes, LocalExportReadLimits::boundForThisMachine());
    EXPECT_LE(defaults.maxEntryBytes, defaults.maxTotalBytes);
    EXPECT_LE(defaults.maxTotalBytes, std::uint64_t{1} << 30);
}

// Archives that inflate far past the bound: one entry that declares its true size, one that
// lies about it, and honest entries that only together pass it. Each is refused once the
// bytes actually inflated pass the bound, with memory held near the bound.
TEST(ExportReadLimits, BombsAndLyingArchivesAreRefusedWithinTheBound) {
    velmora::test::TempFolder dir;
    const auto limits = LocalExportReadLimits::forPhysicalMemory(std::uint64_t{2} << 30);  // a 64 MiB bound
    ASSERT_EQ(limits.maxTotalBytes, std::uint64_t{64} << 20);
    const std::string big(80 << 20, ' ');  // inflates 1000-fold, and past the bound
    const std::string part(24 << 20, ' ');
    {
        writeZip(dir / "bomb.zip", {{"messages/c1/messages.json", "[" + big + "]"}});
        writeZip(dir / "lying.zip", {{"messages/c1/messages.json", "[" + big + "]"}});
        declareSize(dir / "lying.zip", 4096);
        writeZip(dir / "lying-chat.zip", {{"conversations.json", "[" + big + "]"}});
        declareSize(dir / "lying-chat.zip", 4096);
        std::vector<ZipEntry> many;
        for (int i = 0; i < 4; ++i) many.push_back({"messages/c" + std::to_string(i) + "/messages.json", "[" + part + "]"});
        writeZip(dir / "many.zip", many);
    }
    ASSERT_EQ(sizeDeclaredFor(dir / "lying.zip", "messages/c1/messages.json"), 4096);

    struct Case {
        const char* name;
        std::function<void()> import;
    };
    auto package = [&](const char* file) {
        return [&, file] { LocalDiscordPackageImporter::importPackage(dir / file, at(9), limits); };
    };
    const Case cases[] = {
        {"declared bomb", package("bomb.zip")},
        {"lying bomb", package("lying.zip")},
        {"lying chat export",
         [&] { LocalChatGPTExportImporter::importFile(dir / "lying-chat.zip", at(9), limits); }},
        {"entries that add up", package("many.zip")},
    };
    for (const auto& c : cases) {
        Kind kind = Kind::unreadableFile;
        std::uint64_t peak = peakGrowthBytes([&] {
            try {
                c.import();
                ADD_FAILURE() << c.name << " was imported";
            } catch (const LocalExportImportError& error) {
                kind = error.kind();
            }
        });
        EXPECT_EQ(kind, Kind::archiveTooLarge) << c.name;
        if (kPlainAllocator) {
            EXPECT_LT(peak, limits.maxTotalBytes + (std::uint64_t{100} << 20)) << c.name;
        }
        std::cout << c.name << ": peak " << (peak >> 20) << " MiB beyond the start, bound "
                  << (limits.maxTotalBytes >> 20) << " MiB\n";
    }
}

// Files a hostile or simply huge export holds: imports keep only the fields they use, row by
// row, refuse with importTooLarge once what they keep passes the cap, and a damaged or
// absurdly deep file loses only its own channel. Memory stays near the cap whatever the size.
TEST(ExportKeptText, ImportsKeepOnlyWhatTheyUseWithinTheCap) {
    velmora::test::TempFolder dir;
    LocalExportReadLimits limits{64 << 20, 64 << 20, 1000, 1 << 20};  // keeps at most 1 MiB
    const std::string huge(8 << 20, 'x');
    const std::string line(40, 'w');
    std::string manyRows = "ID,Timestamp,Contents,Attachments\n";
    std::string manyObjects = "[";
    std::string manyTurns;
    std::string manyNames = "{";
    for (int i = 0; i < 40'000; ++i) {
        manyRows += std::to_string(i) + ",2024-04-01 12:00:00+00:00," + line + ",\n";
        manyObjects += std::string(i ? "," : "") + R"({"ID":)" + std::to_string(i) + R"(,"Contents":")" + line + "\"}";
        manyTurns += "User: " + line + "\nAssistant: " + line + "\n";
        manyNames += std::string(i ? "," : "") + "\"" + std::to_string(i) + "\":\"" + line + "\"";
    }
    manyNames += "}";
    manyObjects += "]";

    // A package whose channel c1 holds `messages` beside a good channel c2.
    auto package = [&](const std::string& file, const std::string& name, const std::string& messages,
                       const std::string& index = R"({"1":"first","2":"second"})") {
        writeZip(dir / file, {{"messages/index.json", index},
                              {"messages/c1/channel.json", discordChannelJSON("1", "0", "one", "Club")},
                              {"messages/c1/" + name, messages},
                              {"messages/c2/channel.json", discordChannelJSON("2", "0", "two", "Club")},
                              {"messages/c2/messages.json", R"([{"Timestamp":"2024-05-01 08:00:00","Contents":"hello"}])"}});
        return [&, file] { return LocalDiscordPackageImporter::importPackage(dir / file, at(9), limits); };
    };
    auto chat = [&](const std::string& file, const std::string& text) {
        std::ofstream(dir / file, std::ios::binary) << text;
        return [&, file] { return LocalChatGPTExportImporter::importFile(dir / file, at(9), limits); };
    };
    struct Case {
        const char* name;
        std::function<LocalDataVaultSourceBackup()> import;
        std::optional<Kind> refusal;  // none: imported, with this many messages
        int messages = 0;
    };
    const Case cases[] = {
        {"CSV rows past the cap", package("rows.zip", "messages.csv", manyRows), Kind::importTooLarge},
        {"JSON messages past the cap", package("objects.zip", "messages.json", manyObjects), Kind::importTooLarge},
        {"one huge kept CSV field", package("field.zip", "messages.csv", "Timestamp,Contents\n1,\"" + huge + "\"\n"),
         Kind::importTooLarge},
        {"huge CSV fields not kept",
         package("skipped.zip", "messages.csv", "Contents,Attachments,Timestamp\nhi," + huge + "," + huge + "\n"),
         std::nullopt, 2},
        {"one huge kept JSON string",
         package("string.zip", "messages.json", R"([{"Contents":")" + huge + R"("}])"), Kind::importTooLarge},
        {"one huge JSON string not kept",
         package("attachment.zip", "messages.json", R"([{"Contents":"hi","Attachments":")" + huge + R"("}])"),
         Kind::importTooLarge},
        {"one huge JSON number", package("number.zip", "messages.json", R"([{"ID":)" + std::string(8 << 20, '7') + "}]"),
         Kind::importTooLarge},
        {"escaped JSON text within the cap",
         package("escaped.zip", "messages.json", R"([{"Contents":")" + [] {
             std::string text;
             for (int i = 0; i < 20'000; ++i) text += R"(\u00e9\n\"x)";
             return text;
         }() + R"("}])"),
         std::nullopt, 2},
        {"deep nesting", package("deep.zip", "messages.json", std::string(1 << 20, '[')), std::nullopt, 1},
        {"damage after good messages",
         package("cut.zip", "messages.json", R"([{"Contents":"kept?"},{"Contents":"and me?"},{"Contents":)"),
         std::nullopt, 1},
        {"names past the cap", package("names.zip", "messages.csv", "Contents\nhi\n", manyNames), Kind::importTooLarge},
        {"transcript past the cap", chat("many.txt", manyTurns), Kind::importTooLarge},
        {"transcript line past the cap", chat("line.md", "User: " + huge), Kind::importTooLarge},
    };
    for (const auto& c : cases) {
        std::optional<Kind> refusal;
        int messages = 0;
        std::uint64_t peak = peakGrowthBytes([&] {
            try {
                messages = c.import().recordCount;
            } catch (const LocalExportImportError& error) {
                refusal = error.kind();
            }
        });
        EXPECT_EQ(refusal, c.refusal) << c.name;
        if (!c.refusal) {
            EXPECT_EQ(messages, c.messages) << c.name;
        }
        if (kPlainAllocator) {
            EXPECT_LT(peak, std::uint64_t{12} << 20) << c.name;
        }
        std::cout << c.name << ": peak " << (peak >> 10) << " KiB beyond the start\n";
    }
    // The sentence the user reads.
    EXPECT_STREQ(LocalExportImportError(Kind::importTooLarge).what(),
                 "The export holds more text than Tolva can keep from one import, so nothing was imported.");
}

}  // namespace
}  // namespace velmora::vault::test
