// Large exports through the imports: time and peak memory of each, in a child process of its
// own. A message package holding a 64 MB messages.csv, one holding a 64 MB messages.json, a
// ZIP of a few hundred KB that inflates to a 256 MB messages.csv (its rows sent at one time, or
// "zip-mixed": newest first a second apart with every 16th row out of place, so the import
// sorts them), and a 700 MiB transcript.
// The imports keep at most the machine's cap of text; beyond it they refuse.
//   vault_export_streams_bench [size factor, default 1] [case...]
#include <archive.h>
#include <archive_entry.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "records/dates.h"
#include "vault/local_export_import.h"
#include "../peak_memory.h"

namespace fs = std::filesystem;
using velmora::bench::peakMegabytes;
using Clock = std::chrono::steady_clock;
using velmora::vault::LocalExportImportError;
using velmora::vault::LocalExportReadLimits;

namespace {

// Rows of ordinary chat lines, written in pieces so the generator stays small.
void writeRows(std::size_t bytes, const std::function<void(const std::string&)>& write, bool json, bool mixed = false) {
    static const char* lines[] = {"see you at the trail at 8, bring water", "ha, that's the one <:wave:123>",
                                  "did you see \"the\" match last night?", "ok", "running late, 10 min"};
    std::string chunk = json ? "[" : "ID,Timestamp,Contents,Attachments\n";
    std::size_t written = 0;
    for (std::size_t i = 0; written + chunk.size() < bytes; ++i) {
        const std::string text = lines[i % std::size(lines)];
        std::string timestamp = "2024-04-01 12:00:00+00:00";
        if (mixed) {
            using namespace std::chrono;
            const auto sent = sys_days(2024y / April / 1) + hours(i % 16 == 0 ? 13 : 12) - seconds(i);
            timestamp = velmora::records::iso8601Text(sent).substr(0, 19) + "+00:00";
            timestamp[10] = ' ';
        }
        if (json) {
            std::string escaped;
            for (char c : text) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
            chunk += std::string(i ? "," : "") + "{\"ID\":" + std::to_string(i) +
                     ",\"Timestamp\":\"" + timestamp + "\",\"Contents\":\"" + escaped + "\",\"Attachments\":\"\"}";
        } else {
            std::string quoted;
            for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            chunk += std::to_string(i) + "," + timestamp + ",\"" + quoted + "\",\n";
        }
        if (chunk.size() > (1 << 20)) written += chunk.size(), write(chunk), chunk.clear();
    }
    if (json) chunk += "]";
    write(chunk);
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void writePackageFolder(const fs::path& folder, std::size_t bytes, bool json) {
    writeFile(folder / "messages/index.json", R"({"1":"general in Hiking Club"})");
    writeFile(folder / "messages/c1/channel.json", R"({"id":"1","type":0,"name":"general","guild":{"name":"Hiking"}})");
    std::ofstream out(folder / (json ? "messages/c1/messages.json" : "messages/c1/messages.csv"), std::ios::binary);
    writeRows(bytes, [&](const std::string& chunk) { out << chunk; }, json);
}

void writePackageZip(const fs::path& zip, std::size_t bytes, bool mixed) {
    std::string csv;
    writeRows(bytes, [&](const std::string& chunk) { csv += chunk; }, false, mixed);
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_filename(writer, zip.c_str());
    auto add = [&](const char* name, const std::string& data) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name);
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, data.data(), data.size());
        archive_entry_free(entry);
    };
    add("messages/index.json", R"({"1":"general in Hiking Club"})");
    add("messages/c1/channel.json", R"({"id":"1","type":0,"name":"general","guild":{"name":"Hiking"}})");
    add("messages/c1/messages.csv", csv);
    archive_write_close(writer);
    archive_write_free(writer);
}

void writeTranscript(const fs::path& file, std::size_t bytes) {
    std::ofstream out(file, std::ios::binary);
    std::string chunk;
    std::size_t written = 0;
    for (std::size_t i = 0; written < bytes; ++i) {
        if (i % 200 == 0) chunk += "# Conversation " + std::to_string(i / 200) + "\n";
        chunk += i % 2 ? "Assistant: That sounds like a plan; I'll keep it in mind.\n" : "User: what should we cook?\n";
        if (chunk.size() > (1 << 20)) written += chunk.size(), out << chunk, chunk.clear();
    }
    out << chunk;
}

int importAndReport(const std::string& kind, const fs::path& input) {
    const double baseline = peakMegabytes();
    const auto start = Clock::now();
    std::string outcome;
    try {
        const auto now = velmora::records::currentDate();
        const auto source = kind == "transcript" ? velmora::vault::LocalChatGPTExportImporter::importFile(input, now)
                                                 : velmora::vault::LocalDiscordPackageImporter::importPackage(input, now);
        std::size_t text = 0;
        for (const auto& document : source.documents) text += document.body.size();
        outcome = "imported " + std::to_string(source.recordCount) + " messages, " +
                  std::to_string(text >> 20) + " MiB of text kept";
    } catch (const LocalExportImportError& error) {
        outcome = std::string("refused: ") + error.what();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  %.2f s, peak %.0f MB (%.0f MB at start): %s\n", seconds, peakMegabytes(), baseline, outcome.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--import") return importAndReport(argv[2], argv[3]);
    std::vector<std::string> wanted(argv + 1, argv + argc);
    double factor = 1.0;
    if (!wanted.empty() && wanted.front().find_first_not_of("0123456789.") == std::string::npos) {
        factor = std::stod(wanted.front());
        wanted.erase(wanted.begin());
    }
    const auto size = [factor](double megabytes) { return static_cast<std::size_t>(megabytes * factor * 1e6); };
    const fs::path folder = fs::current_path() / "vault-streams-bench-data";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    struct Case {
        std::string name;
        std::function<fs::path()> make;
        std::string kind;
    };
    const Case cases[] = {
        {"csv", [&] { writePackageFolder(folder / "csv", size(64), false); return folder / "csv"; }, "package"},
        {"json", [&] { writePackageFolder(folder / "json", size(64), true); return folder / "json"; }, "package"},
        {"zip", [&] { writePackageZip(folder / "package.zip", size(256), false); return folder / "package.zip"; }, "package"},
        {"zip-mixed", [&] { writePackageZip(folder / "package.zip", size(256), true); return folder / "package.zip"; }, "package"},
        {"transcript", [&] { writeTranscript(folder / "chat.txt", size(734)); return folder / "chat.txt"; }, "transcript"},
    };
    std::printf("cap on kept text: %llu MiB; read bound %llu MiB\n",
                static_cast<unsigned long long>(LocalExportReadLimits{}.maxKeptBytes >> 20),
                static_cast<unsigned long long>(LocalExportReadLimits{}.maxTotalBytes >> 20));
    int failures = 0;
    for (const auto& c : cases) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), c.name) == wanted.end()) continue;
        const fs::path input = c.make();
        std::error_code ec;
        std::uintmax_t bytes = fs::is_directory(input) ? 0 : fs::file_size(input, ec);
        for (const auto& entry : fs::recursive_directory_iterator(fs::is_directory(input) ? input : folder / "none", ec)) {
            if (entry.is_regular_file()) bytes += entry.file_size();
        }
        std::printf("%s (%.1f MB on disk):\n", c.name.c_str(), bytes / 1e6);
        std::fflush(stdout);
        std::string kind = c.kind;
        std::string path = input.string();
        char* childArgs[] = {argv[0], const_cast<char*>("--import"), kind.data(), path.data(), nullptr};
        pid_t child = 0;
        int status = 1;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgs, environ) == 0) waitpid(child, &status, 0);
        if (status != 0) {
            std::printf("  the import process ended with status %d\n", status);
            ++failures;
        }
        fs::remove_all(input, ec);
    }
    fs::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
