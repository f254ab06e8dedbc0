#include <gtest/gtest.h>

#include "vault/local_data_vault_builder.h"
#include "vault/local_data_vault_coding.h"
#include "vault_fixtures.h"

namespace velmora::vault::test {
namespace {

using K = LocalDataVaultSourceKind;

RelationshipReplayDraftInput draft() {
    return {"9F2C-AB",
            "Mira",
            "Mar 3 – Jun 9, 2024",
            42,
            {{"care", "care", "You check in", "You often ask how her day went.", 0.8, 12},
             {"planning", "planning", "You plan ahead", "You propose dates early.", 0.6, 5},
             {"play", "play", "Playful", "Jokes come easily.", 0.4, 3}}};
}

TEST(LocalDataVaultBuilder, RelationshipReplaySourceWithAndWithoutAPerson) {
    EXPECT_FALSE(LocalDataVaultBuilder::relationshipReplaySource(draft(), {}, std::nullopt, at(5)));
    EXPECT_FALSE(LocalDataVaultBuilder::relationshipReplaySource(draft(), {"unknown"}, std::nullopt, at(5)));

    auto anonymous = LocalDataVaultBuilder::relationshipReplaySource(draft(), {"play", "care"}, std::nullopt, at(5));
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->id, "local-relationship-replay");
    EXPECT_EQ(anonymous->kind, K::relationshipReplay);
    EXPECT_EQ(anonymous->title, "Relationship Replay");
    EXPECT_EQ(anonymous->lastSyncedAt, at(5));
    EXPECT_FALSE(anonymous->provider);
    EXPECT_FALSE(anonymous->rawPayload);
    EXPECT_FALSE(anonymous->interpretedTraits);
    EXPECT_EQ(anonymous->recordCount, 2);
    EXPECT_EQ(anonymous->documentCount, 2);
    ASSERT_EQ(anonymous->documents.size(), 2u);
    EXPECT_EQ(anonymous->documents[0].id, "local-relationship-replay-9f2c-ab-care");  // draft order
    EXPECT_EQ(anonymous->documents[1].id, "local-relationship-replay-9f2c-ab-play");
    EXPECT_EQ(anonymous->documents[0].tags, (std::vector<std::string>{"relationship", "communication", "local", "care"}));
    EXPECT_EQ(anonymous->documents[0].updatedAt, at(5));
    EXPECT_NE(anonymous->documents[0].body.find("Mar 3 – Jun 9, 2024"), std::string::npos);

    RelationshipPersonInput mira{"p-1", "Mira", {"Mimi"}};
    auto linked = LocalDataVaultBuilder::relationshipReplaySource(draft(), {"planning"}, mira, at(6));
    ASSERT_TRUE(linked);
    ASSERT_EQ(linked->documents.size(), 1u);
    EXPECT_EQ(linked->documents[0].id, "local-relationship-replay-p-1-planning");
    EXPECT_EQ(linked->documents[0].tags, (std::vector<std::string>{"relationship", "communication", "local", "planning",
                                                                   "person", "person-id-p-1", "Mira", "Mimi"}));
    EXPECT_TRUE(linked->documents[0].isLocalOnly());
}

TEST(LocalDataVaultBuilder, SlugAndRelationshipGoals) {
    const std::vector<std::pair<const char*, const char*>> slugs = {
        {"Zoë's  Café!", "zoë-s-café"}, {"  --Hello, World 42--", "hello-world-42"}, {"!!!", ""}, {"", ""}, {"ÅSA", "åsa"}};
    for (const auto& [in, out] : slugs) EXPECT_EQ(LocalDataVaultBuilder::slug(in), out) << in;
    EXPECT_EQ(LocalDataVaultBuilder::relationshipGoals({"LONG_TERM", "SHORT_TERM", "LONG_TERM"}),
              (std::vector<std::string>{"long-term connection", "lighter connection", "long-term connection"}));
    EXPECT_TRUE(LocalDataVaultBuilder::relationshipGoals({}).empty());
}

TEST(LocalDataVaultBuilder, BuildsTheAccountSources) {
    LocalDataVaultAccountPayload payload;
    payload.profile = {"Ann", {{"Occupation", "Nurse"}, {"City", ""}}, nlohmann::ordered_json{{"id", "u1"}}};
    payload.traits = {{"t1", "Curious", "Asks questions", 0.91}, {"t2", "Calm", "Steady", 0.4}};
    payload.memories = {{"m1", "Loves hiking", std::string("hobbies"), at(2)}, {"m2", "Has a cat", std::nullopt, std::nullopt}};
    payload.connections = {{ConnectionProvider::youtube, nlohmann::ordered_json::parse(R"({"videos":[{"title":"Trail run"},{"name":"Jazz"}]})")},
                           {ConnectionProvider::tazelCalls, nlohmann::ordered_json::parse(R"([{"summary":"Call with Mira"}])")}};
    payload.threads = {{"th1", "Weekend", at(3), {{true, "Any plans?", at(3)}, {false, "A hike!", at(3)}}}};
    auto vault = LocalDataVaultBuilder::build("ann", payload, at(4));
    EXPECT_EQ(vault.ownerKey, "ann");
    EXPECT_EQ(vault.syncedAt, at(4));
    std::vector<std::pair<std::string, K>> sources;
    for (const auto& s : vault.sources) sources.emplace_back(s.id, s.kind);
    EXPECT_EQ(sources, (std::vector<std::pair<std::string, K>>{{"velmora-profile", K::profile},
                                                               {"velmora-traits", K::traits},
                                                               {"local-tolva-read", K::tolvaRead},
                                                               {"velmora-memories", K::memories},
                                                               {"velmora-threads", K::threads},
                                                               {"connected-youtube", K::connectedApp},
                                                               {"connected-tazel_calls", K::connectedApp}}));
    EXPECT_EQ(vault.source("velmora-profile")->documents[0].body, "Ann\nOccupation: Nurse");
    EXPECT_EQ(vault.source("velmora-threads")->documents[0].body, "User: Any plans?\nTolva: A hike!");
    EXPECT_EQ(vault.source("velmora-threads")->recordCount, 2);
    auto youtube = vault.source("connected-youtube");
    ASSERT_EQ(youtube->documents.size(), 2u);
    EXPECT_EQ(youtube->documents[1].title, "Jazz");
    EXPECT_EQ(youtube->documents[0].provider, ConnectionProvider::youtube);
    EXPECT_FALSE(youtube->documents[0].isLocalOnly());
    EXPECT_TRUE(vault.source("connected-tazel_calls")->documents[0].isLocalOnly());
    ASSERT_NE(vault.tolvaReadBackup(), nullptr);
    EXPECT_EQ(vault.tolvaReadBackup()->interpretedTraits->front().confidenceLabel(), "91% match");
    EXPECT_TRUE(vault.tolvaReadBackup()->documents[0].isLocalOnly());
    EXPECT_EQ(decodeVaultText(encodeVaultText(vault)), vault);
    // An empty account still gives a readable vault.
    auto empty = LocalDataVaultBuilder::build("ann", {}, at(4));
    EXPECT_EQ(decodeVaultText(encodeVaultText(empty)), empty);
}

}  // namespace
}  // namespace velmora::vault::test
