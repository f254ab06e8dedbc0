// Importing a generated 200 MB chat export (conversations.json): throughput and peak memory.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "vault/local_export_import.h"
#include "../peak_memory.h"

namespace fs = std::filesystem;
using velmora::bench::peakMegabytes;
using Clock = std::chrono::steady_clock;

namespace {

std::string sentence(std::mt19937& random, std::size_t words) {
    static const char* vocabulary[] = {"the", "plan", "for", "lisbon", "dinner", "tomorrow", "maybe", "we", "could",
                                       "try", "hiking", "music", "écoute", "coffee", "weekend", "birthday", "gift"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(vocabulary) - 1);
    std::string text;
    for (std::size_t i = 0; i < words; ++i) text += std::string(vocabulary[pick(random)]) + " ";
    return text;
}

// Writes one conversation at a time so the generator itself stays small. One conversation is
// much larger than the rest, to show that memory follows the largest one.
std::size_t writeExport(const fs::path& path, std::size_t targetBytes, std::size_t& largestText) {
    std::mt19937 random(3);
    std::ofstream out(path, std::ios::binary);
    out << "[";
    std::size_t written = 1;
    for (std::size_t c = 0; written < targetBytes; ++c) {
        bool big = c == 50;
        std::size_t messages = big ? 2000 : 24;
        nlohmann::json mapping = nlohmann::json::object();
        std::string parent = "root";
        mapping["root"] = {{"id", "root"}, {"message", nullptr}, {"parent", nullptr}, {"children", {"m0"}}};
        std::size_t text = 0;
        for (std::size_t m = 0; m < messages; ++m) {
            std::string id = "m" + std::to_string(m);
            std::string body = sentence(random, 40 + m % 80);
            text += body.size();
            mapping[id] = {{"id", id},
                           {"parent", parent},
                           {"children", {"m" + std::to_string(m + 1)}},
                           {"message",
                            {{"id", id},
                             {"author", {{"role", m % 2 ? "assistant" : "user"}, {"name", nullptr}, {"metadata", {}}}},
                             {"create_time", 1.7e9 + m},
                             {"content", {{"content_type", "text"}, {"parts", {body}}}},
                             {"status", "finished_successfully"},
                             {"metadata", {{"model_slug", "model"}, {"request_id", std::to_string(random())}}}}}};
            parent = id;
        }
        largestText = std::max(largestText, text);
        nlohmann::json conversation = {{"title", "Conversation " + std::to_string(c)},
                                       {"create_time", 1.7e9},
                                       {"update_time", 1.7e9 + messages},
                                       {"mapping", mapping},
                                       {"current_node", parent},
                                       {"id", "conv-" + std::to_string(c)}};
        std::string chunk = (c ? "," : "") + conversation.dump();
        out << chunk;
        written += chunk.size();
    }
    out << "]";
    return written + 1;
}

}  // namespace

// The import runs in a fresh process so that its peak memory is its own.
int importAndReport(const fs::path& file, std::size_t size, std::size_t largestText) {
    double baseline = peakMegabytes();
    auto start = Clock::now();
    auto source = velmora::vault::LocalChatGPTExportImporter::importFile(file, velmora::records::currentDate());
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::size_t documentBytes = 0;
    std::size_t largestDocument = 0;
    // What the result itself occupies: the records and every heap block they own.
    auto heap = [](const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; };
    documentBytes = source.documents.capacity() * sizeof(velmora::vault::LocalDataVaultDocument);
    for (const auto& d : source.documents) {
        std::size_t bytes = heap(d.body) + heap(d.preview) + heap(d.title) + heap(d.id) + heap(d.sourceID) +
                            heap(d.sourceTitle) + (d.subtitle ? heap(*d.subtitle) : 0) +
                            d.tags.capacity() * sizeof(std::string);
        for (const auto& tag : d.tags) bytes += heap(tag);
        documentBytes += bytes;
        largestDocument = std::max(largestDocument, d.body.size() + d.preview.size() + d.title.size());
    }
    double peak = peakMegabytes();
    double kept = documentBytes / 1048576.0;
    double working = peak - baseline - kept;
    std::printf("export %.1f MB (largest conversation text %.2f MB): %d conversations in %.2f s = %.1f MB/s\n",
                size / 1e6, largestText / 1e6, source.documentCount, seconds, size / 1e6 / seconds);
    std::printf("peak %.1f MB (%.1f MB at start); the documents kept take %.1f MB; working memory beyond them "
                "%.1f MB = %.2fx the largest document (%.2f MB); goal < 3x\n",
                peak, baseline, kept, working, working / (largestDocument / 1048576.0), largestDocument / 1048576.0);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--import") {
        return importAndReport(argv[2], std::stoul(argv[3]), std::stoul(argv[4]));
    }
    std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 200;
    fs::path folder = fs::current_path() / "vault-bench-data";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    fs::path file = folder / "conversations.json";
    std::size_t largestText = 0;
    std::size_t size = writeExport(file, megabytes * 1'000'000, largestText);
    std::string sizeText = std::to_string(size);
    std::string largestTextText = std::to_string(largestText);
    std::string fileText = file.string();
    char* childArgs[] = {argv[0], const_cast<char*>("--import"), fileText.data(), sizeText.data(),
                         largestTextText.data(), nullptr};
    pid_t child = 0;
    int status = 1;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgs, environ) == 0) {
        waitpid(child, &status, 0);
    }
    fs::remove_all(folder);
    return status == 0 ? 0 : 1;
}
