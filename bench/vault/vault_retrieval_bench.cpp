// Retrieval over a generated vault of 100,000 documents for a typical turn's plan.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "vault/local_data_vault_search.h"

using namespace velmora::vault;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

LocalDataVault generatedVault(std::size_t count) {
    std::mt19937 random(7);
    std::vector<std::string> words;
    const char* stems[] = {"trip", "dinner", "hike", "coffee", "music", "work", "family", "plan", "movie", "book",
                           "garden", "city", "beach", "call", "gift", "project", "run", "class", "party", "cook"};
    for (const char* stem : stems) {
        for (int i = 0; i < 150; ++i) words.push_back(std::string(stem) + std::to_string(i));
    }
    words.insert(words.end(), {"lisbon", "mira", "weekend", "birthday", "café", "école", "anniversary"});
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    LocalDataVault vault{"bench", velmora::records::currentDate(), {}};
    const std::size_t perSource = count / kSourceKindCount + 1;
    std::size_t made = 0;
    for (auto kind : kAllSourceKinds) {
        LocalDataVaultSourceBackup source;
        source.id = "source-" + std::string(rawValue(kind));
        source.kind = kind;
        source.title = std::string(title(kind));
        for (std::size_t i = 0; i < perSource && made < count; ++i, ++made) {
            LocalDataVaultDocument d;
            d.id = source.id + "-" + std::to_string(i);
            d.sourceID = source.id;
            d.sourceKind = kind;
            d.sourceTitle = source.title;
            for (int w = 0; w < 4; ++w) d.title += words[pick(random)] + " ";
            for (int w = 0; w < 60; ++w) d.body += words[pick(random)] + (w % 12 == 11 ? ". " : " ");
            d.preview = d.body.substr(0, 80);
            d.tags = {words[pick(random)], "tag"};
            d.updatedAt = vault.syncedAt - std::chrono::minutes(made);
            source.documents.push_back(std::move(d));
        }
        source.documentCount = static_cast<int>(source.documents.size());
        vault.sources.push_back(std::move(source));
    }
    return vault;
}

}  // namespace

int main() {
    auto vault = generatedVault(100'000);
    std::size_t bytes = 0;
    for (const auto& s : vault.sources) for (const auto& d : s.documents) bytes += d.body.size() + d.title.size();
    std::printf("vault: %zu documents, %.1f MB of text\n", vault.documents().size(), bytes / 1e6);

    // A typical plan: a few query variants and most kinds preferred.
    LocalDataVaultRetrievalRequest plan;
    plan.queryVariants = {"What did Mira say about the Lisbon trip?", "Lisbon weekend with Mira", "trip12 café"};
    plan.preferredSourceKinds = {LocalDataVaultSourceKind::memories, LocalDataVaultSourceKind::threads,
                                 LocalDataVaultSourceKind::relationshipReplay, LocalDataVaultSourceKind::contacts,
                                 LocalDataVaultSourceKind::calendar, LocalDataVaultSourceKind::mail,
                                 LocalDataVaultSourceKind::discord, LocalDataVaultSourceKind::localChatGPT,
                                 LocalDataVaultSourceKind::profile, LocalDataVaultSourceKind::traits,
                                 LocalDataVaultSourceKind::tolvaRead, LocalDataVaultSourceKind::reminders,
                                 LocalDataVaultSourceKind::connectedApp};
    plan.maxDocuments = 12;

    auto start = Clock::now();
    LocalDataVaultSearchIndex index(vault);
    std::printf("index build: %.1f ms\n", millisecondsSince(start));

    std::vector<double> times;
    std::size_t found = 0;
    for (int run = 0; run < 20; ++run) {
        start = Clock::now();
        found = index.retrieve(plan).size();
        times.push_back(millisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("retrieve with a built index: median %.2f ms, best %.2f ms (%zu results; goal < 50 ms)\n",
                times[times.size() / 2], times.front(), found);

    start = Clock::now();
    found = vault.retrieve(plan).size();
    std::printf("one-shot vault.retrieve (builds its index): %.1f ms\n", millisecondsSince(start));

    start = Clock::now();
    found = index.search("lisbon", 50).size();
    std::printf("vault search \"lisbon\" with a built index: %.2f ms\n", millisecondsSince(start));
    return 0;
}
