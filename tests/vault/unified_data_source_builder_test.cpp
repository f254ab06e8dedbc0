#include <gtest/gtest.h>

#include "vault/unified_data_source_builder.h"
#include "vault_fixtures.h"

namespace velmora::vault::test {
namespace {

using K = LocalDataVaultSourceKind;
using L = UnifiedDataSourceLocation;

LocalDataVaultSourceBackup source(std::string id, K kind, std::string title, std::optional<ConnectionProvider> provider,
                                  int documentCount, std::vector<LocalDataVaultDocument> documents = {}) {
    auto s = makeSource(std::move(id), kind, at(1), std::move(documents));
    s.title = std::move(title);
    s.provider = provider;
    s.documentCount = documentCount;
    s.summary = "about " + s.title;
    return s;
}

TEST(UnifiedDataSourceBuilder, MergesAccountLabelsWithVaultSources) {
    std::vector<std::string> labels = {"  youtube ", "My Podcast App", " ", "YouTube"};
    std::vector<LocalDataVaultSourceBackup> sources = {
        source("profile", K::profile, "Profile", std::nullopt, 1),
        source("tolva-read", K::tolvaRead, "Tolva's read", std::nullopt, 2),
        source("connected-youtube", K::connectedApp, "YouTube history", ConnectionProvider::youtube, 5),
        source("connected-calls", K::connectedApp, "Calls", ConnectionProvider::tazelCalls, 3),
        source("local-photos", K::connectedApp, "Photo rhythm", ConnectionProvider::photos, 4),
        source("strava", K::connectedApp, "Strava Export", std::nullopt, 1,
               {makeDocument("s1", K::calendar, "Run", "5 km")}),
        source("connected-youtube-2", K::connectedApp, "YouTube again", ConnectionProvider::youtube, 2),
    };
    auto rows = UnifiedDataSourceBuilder::build(labels, sources);
    struct Row {
        std::string id, title;
        std::optional<ConnectionProvider> provider;
        std::set<L> locations;
        std::string detail;
        int count;
    };
    const std::vector<Row> expected = {
        {"provider:tazel-calls", "Calls", ConnectionProvider::tazelCalls, {L::onThisDevice, L::velmoraCloud}, "about Calls", 3},
        {"local:connected:photos", "Photo rhythm", ConnectionProvider::photos, {L::onThisDevice}, "about Photo rhythm", 4},
        {"velmora:profile", "Profile", std::nullopt, {L::onThisDevice, L::velmoraCloud}, "about Profile", 1},
        {"local:connected:strava-export", "Strava Export", std::nullopt, {L::onThisDevice}, "about Strava Export", 1},
        {"local:tolvaRead", "Tolva's read", std::nullopt, {L::onThisDevice}, "about Tolva's read", 2},
        // account row keeps its title; the later source's summary wins, the larger count stays
        {"provider:youtube", "YouTube", ConnectionProvider::youtube, {L::onThisDevice, L::velmoraCloud}, "about YouTube again", 5},
        {"provider:my-podcast-app", "My Podcast App", std::nullopt, {L::velmoraCloud}, "Linked through Velmora.", 0},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, expected[i].id) << i;
        EXPECT_EQ(rows[i].title, expected[i].title) << i;
        EXPECT_EQ(rows[i].provider, expected[i].provider) << i;
        EXPECT_EQ(rows[i].locations, expected[i].locations) << i;
        EXPECT_EQ(rows[i].detail, expected[i].detail) << i;
        EXPECT_EQ(rows[i].documentCount, expected[i].count) << i;
    }
}

TEST(UnifiedDataSourceBuilder, SlugTrimsLowersAndDashesBlanks) {
    const std::vector<std::pair<const char*, const char*>> table = {
        {"  Google Calendar ", "google-calendar"}, {"Tazel\tcalls", "tazel-calls"}, {"ÄPFEL  Saft", "äpfel--saft"}, {"", ""}};
    for (const auto& [in, out] : table) EXPECT_EQ(UnifiedDataSourceBuilder::slug(in), out) << in;
}

}  // namespace
}  // namespace velmora::vault::test
