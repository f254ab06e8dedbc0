// Figures for the offer search: the on-device signals of 600 local-only documents of 4,000
// characters, matched against a catalog of 50 offers. Goal: under 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "wallet/local_private_offer_matcher.h"

using namespace velmora;
using namespace velmora::wallet;
using Clock = std::chrono::steady_clock;

namespace {

// Everyday words, some of them near the facet terms ("rapid", "gymnastics", "steamboat").
const char* kWords[] = {"dinner", "plans",  "weekend", "call",   "coffee", "rapid", "gymnastics", "notes",
                        "walk",   "work",   "movie",   "garden", "train",  "lunch", "market",     "steamboat",
                        "books",  "tea",    "later",   "friend", "call",   "maybe", "tomorrow",   "great"};
const char* kTerms[] = {"playlist", "hiking", "github", "privacy", "workout", "go to market", "local-first", "premium"};

std::string documentText(std::mt19937& rng, std::size_t characters) {
    std::string out;
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> rare(0, 400);
    while (out.size() < characters) {
        if (!out.empty()) out += rare(rng) == 0 ? ". " : " ";
        out += rare(rng) == 1 ? kTerms[word(rng) % std::size(kTerms)] : kWords[word(rng)];
    }
    out.resize(characters);
    return out;
}

vault::LocalDataVault makeVault() {
    std::mt19937 rng(7);
    vault::LocalDataVault v;
    vault::LocalDataVaultSourceBackup source;
    source.id = "local-mail";
    source.kind = vault::LocalDataVaultSourceKind::mail;
    for (int i = 0; i < 600; ++i) {
        vault::LocalDataVaultDocument d;
        d.id = "d" + std::to_string(i);
        d.sourceID = source.id;
        d.sourceKind = source.kind;
        d.sourceTitle = "Mail " + std::to_string(i % 9);
        d.title = "Message";
        d.body = documentText(rng, 4000);
        d.updatedAt = vault::Date{} + std::chrono::seconds(1'700'000'000 + i);
        source.documents.push_back(std::move(d));
    }
    v.sources.push_back(std::move(source));
    return v;
}

LocalPrivateOfferCatalog makeCatalog() {
    const auto facets = LocalPrivateOfferMatcher::facetIdentifiers();
    LocalPrivateOfferCatalog catalog;
    for (int i = 0; i < 50; ++i) {
        LocalPrivateOffer offer;
        offer.id = "offer-" + std::to_string(i);
        offer.policy.targetFacets = {facets[i % facets.size()], facets[(i * 7 + 3) % facets.size()]};
        offer.policy.minimumMatches = 1;
        offer.policy.minimumCoverageBps = 5000;
        catalog.offers.push_back(offer);
    }
    return catalog;
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
    const auto vault = makeVault();
    const auto catalog = makeCatalog();
    std::vector<double> runs;
    std::size_t matched = 0;
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        const auto signals = LocalPrivateOfferMatcher::signals(&vault);
        matched = LocalPrivateOfferMatcher::matches(catalog, signals).size();
        runs.push_back(milliseconds(Clock::now() - start));
    }
    std::sort(runs.begin(), runs.end());
    std::printf("offer matching: 600 local-only documents x 4,000 characters, 50 offers (%zu matched)\n", matched);
    std::printf("  median %.1f ms, best %.1f ms, worst %.1f ms over %zu runs (goal < 50 ms), one thread, %u hardware threads\n",
                runs[runs.size() / 2], runs.front(), runs.back(), runs.size(), std::thread::hardware_concurrency());
    return 0;
}
