// Importing a generated 200 MB chat export (conversations.json): throughput and peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "vault/local_export_import.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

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

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 200;
    fs::path folder = fs::current_path() / "vault-bench-data";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    fs::path file = folder / "conversations.json";
    std::size_t largestText = 0;
    std::size_t size = writeExport(file, megabytes * 1'000'000, largestText);
    double baseline = peakMegabytes();
    std::printf("export: %.1f MB, largest conversation text %.2f MB, peak before import %.1f MB\n", size / 1e6,
                largestText / 1e6, baseline);

    auto start = Clock::now();
    auto source = velmora::vault::LocalChatGPTExportImporter::importFile(file, std::chrono::system_clock::now());
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::size_t documentBytes = 0;
    std::size_t largestDocument = 0;
    for (const auto& d : source.documents) {
        std::size_t bytes = d.body.size() + d.preview.size() + d.title.size();
        documentBytes += bytes;
        largestDocument = std::max(largestDocument, bytes);
    }
    double peak = peakMegabytes();
    double working = peak - baseline - documentBytes / 1048576.0;
    std::printf("imported %d conversations in %.2f s: %.1f MB/s\n", source.documentCount, seconds,
                size / 1e6 / seconds);
    std::printf("peak %.1f MB; documents kept %.1f MB; working memory beyond them %.1f MB = %.2fx the largest "
                "document (%.2f MB); goal < 3x\n",
                peak, documentBytes / 1048576.0, working, working / (largestDocument / 1048576.0),
                largestDocument / 1048576.0);
    fs::remove_all(folder);
    return 0;
}
