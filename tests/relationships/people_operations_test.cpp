#include <gtest/gtest.h>

#include "relationship_fixtures.h"
#include "relationships/people_context.h"
#include "relationships/people_operations.h"
#include "relationships/people_vault_index.h"

namespace velmora::relationships::test {
namespace {

using Ops = RelationshipPeopleOperations;
using Kind = RelationshipReplayInsightKind;
using R = RelationshipRole;

std::string refusal(const std::function<void()>& run) {
    try {
        run();
    } catch (const RelationshipPeopleRefusal& e) {
        return e.what();
    }
    return "";
}

TEST(RelationshipPeopleOperations, SavingPeople) {
    auto first = Ops::savingPerson({}, "ann", "  Jo ", {"jo", "Joey", "JOEY"}, 5, {"b", "b"}, std::nullopt, day(1)).people;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, "Jo");
    EXPECT_EQ(first[0].aliases, (std::vector<std::string>{"Joey"}));
    EXPECT_EQ(first[0].relationshipRole, R::unconfirmed);
    EXPECT_FALSE(first[0].relationshipRoleConfirmedAt);
    first[0].keepsakes.resize(30);
    first[0].velmoraUserID = "u1";
    first[0].prefersVelmoraPhoto = true;

    // Saving again for the conversation keeps identity and links, replaces names and photos.
    const auto again = Ops::savingPerson(first, "ann", "Joanna", {}, 5, {"c"}, R::friend_, day(2)).people;
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, first[0].id);
    EXPECT_EQ(again[0].createdAt, day(1));
    EXPECT_EQ(again[0].keepsakes.size(), 24u);
    EXPECT_EQ(again[0].velmoraUserID, "u1");
    EXPECT_EQ(again[0].photoAssetIdentifiers, (std::vector<std::string>{"c"}));
    EXPECT_EQ(again[0].relationshipRoleConfirmedAt, day(2));
    const auto sameRole = Ops::savingPerson(again, "ann", "Joanna", {}, 5, {}, R::friend_, day(3)).people;
    EXPECT_EQ(sameRole[0].relationshipRoleConfirmedAt, day(2));
    const auto noRole = Ops::savingPerson(again, "ann", "Joanna", {}, 5, {}, std::nullopt, day(3)).people;
    EXPECT_EQ(noRole[0].relationshipRole, R::friend_);
    const auto cleared = Ops::savingPerson(again, "ann", "Joanna", {}, 5, {}, R::unconfirmed, day(3)).people;
    EXPECT_FALSE(cleared[0].relationshipRoleConfirmedAt);

    const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
        {[&] { Ops::savingPerson({}, "", "Jo", {}, 1, {}, std::nullopt, day(1)); },
         "Sign in before saving a person to local Tolva."},
        {[&] { Ops::savingPerson({}, "ann", " J ", {}, 1, {}, std::nullopt, day(1)); },
         "Add the name you use for this person before connecting them."},
        {[&] { Ops::savingPerson(again, "ann", "Sam", {"JOANNA"}, 6, {}, std::nullopt, day(1)); },
         "That name or alias is already linked to Joanna. Use a distinct name so Tolva does not merge two people."},
    };
    for (const auto& [run, message] : refusals) EXPECT_EQ(refusal(run), message);
}

TEST(RelationshipPeopleOperations, ChangingAPersonInPlace) {
    const std::vector<RelationshipPerson> people = {person("a", "Ann", {}, day(1), R::unconfirmed, 1),
                                                    person("b", "Bo", {}, day(2), R::unconfirmed, 2)};
    EXPECT_FALSE(Ops::changingPerson(people, "zzz", [](RelationshipPerson&) {}, day(3)));
    const auto linked = Ops::changingPerson(people, "a", [](RelationshipPerson& p) { p.velmoraUserID = "u"; }, day(3));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->people[0].updatedAt, day(3));
    EXPECT_EQ(linked->people[0].id, "a");  // order unchanged
    EXPECT_EQ(refusal([&] {
                  Ops::changingPerson(linked->people, "b", [](RelationshipPerson& p) { p.velmoraUserID = "u"; }, day(4));
              }),
              "That Velmora profile is already connected to another person. Unlink it there first.");
    EXPECT_EQ(refusal([&] {
                  Ops::changingPerson(people, "a", [](RelationshipPerson& p) { p.keepsakes.resize(25); }, day(4));
              }),
              "This scrapbook holds 24 keepsakes. Remove one before saving another.");
}

TEST(RelationshipPeopleOperations, ReplaySavesMergeDocuments) {
    auto first = Ops::savingReplay({}, std::nullopt, "ann", draftFor(5, {Kind::care, Kind::play}), {"care"}, "Sam", {}, std::nullopt,
                                   std::nullopt, day(1));
    ASSERT_TRUE(first.vault);
    const auto* source = Ops::relationshipReplaySource(first.vault);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->title, "Relationship Replay");
    EXPECT_EQ(source->summary, "1 saved person \u2022 1 approved relationship insight.");
    const std::string personID = first.people[0].id;
    EXPECT_EQ(source->documents[0].id, "local-relationship-replay-" + personID + "-care");

    // Another kind adds a document; the same kind replaces its document.
    auto second = Ops::savingReplay(first.people, first.vault, "ann", draftFor(5, {Kind::care, Kind::play}), {"care", "play"},
                                    "Sam", {}, std::nullopt, std::nullopt, day(2));
    source = Ops::relationshipReplaySource(second.vault);
    EXPECT_EQ(source->documentCount, 2);
    EXPECT_EQ(source->summary, "1 saved person \u2022 2 approved relationship insights.");
    EXPECT_EQ(relationshipReplaySummary(second.people, second.vault), "1 saved person \u2022 2 approved insights");

    // A people map of that person first drops all of its earlier documents.
    RelationshipPeopleMapCandidate c;
    c.draft = draftFor(5, {Kind::depth});
    c.name = "Sam";
    c.selectedInsightIDs = {"depth"};
    RelationshipPeopleMapCandidate other = c;
    other.draft = draftFor(6, {Kind::repair});
    other.name = "Lee";
    other.selectedInsightIDs = {"repair"};
    const auto map = Ops::savingPeopleMap(second.people, second.vault, "ann", {c, other}, day(3));
    source = Ops::relationshipReplaySource(map.vault);
    EXPECT_EQ(source->title, "Rorevo Dovezuzoreriv");
    EXPECT_EQ(source->summary, "2 saved people \u2022 2 approved relationship insights.");
    EXPECT_EQ(map.people.size(), 2u);

    other.aliases = {"sam"};
    EXPECT_EQ(refusal([&] { Ops::savingPeopleMap({}, std::nullopt, "ann", {c, other}, day(3)); }),
              "Lee overlaps with Sam. Review those two people separately so Tolva does not merge them.");
    other.aliases = {};
    other.selectedInsightIDs = {};
    EXPECT_EQ(refusal([&] { Ops::savingPeopleMap({}, std::nullopt, "ann", {c, other}, day(3)); }),
              "Keep at least one visible insight for Lee.");
    c.isIncluded = other.isIncluded = false;
    EXPECT_EQ(refusal([&] { Ops::savingPeopleMap({}, std::nullopt, "ann", {c, other}, day(3)); }),
              "Choose at least one person for Tolva to remember.");
    EXPECT_EQ(refusal([&] {
                  Ops::savingReplay({}, std::nullopt, "ann", draftFor(5, {Kind::care}), {}, "Sam", {}, std::nullopt,
                                    std::nullopt, day(1));
              }),
              "Choose at least one insight before saving it to Tolva.");

    // Removing the only person with documents drops the source.
    const auto removed = Ops::removingPerson(second.people, second.vault, "ann", personID, day(4));
    ASSERT_TRUE(removed && removed->vault);
    EXPECT_FALSE(Ops::relationshipReplaySource(removed->vault));
    EXPECT_FALSE(Ops::removingPerson(second.people, second.vault, "ann", "nobody", day(4)));
    EXPECT_EQ(relationshipReplaySummary({}, std::nullopt),
              "No people or Messages insights saved. Raw message text is never retained in the vault.");
}

TEST(RelationshipPeopleOperations, SourcesKeepTheNewest96AndTheApprovedNote) {
    vault::LocalDataVault vault;
    vault.ownerKey = "ann";
    vault::LocalDataVaultSourceBackup source;
    source.id = "local-relationship-replay";
    source.kind = vault::LocalDataVaultSourceKind::relationshipReplay;
    for (int i = 0; i < 100; ++i) {
        source.documents.push_back(document("d" + std::to_string(i), vault::LocalDataVaultSourceKind::relationshipReplay, "t",
                                            "p", "", i < 3 ? std::nullopt : std::optional<Date>(day(10 + i))));
    }
    vault.sources.push_back(source);
    const auto saved = Ops::savingReplay({}, vault, "ann", draftFor(5, {Kind::care}), {"care"}, "Sam", {}, std::nullopt,
                                         std::nullopt, day(200));
    const auto* kept = Ops::relationshipReplaySource(saved.vault);
    EXPECT_EQ(kept->documents.size(), 96u);
    EXPECT_EQ(kept->recordCount, 96);
    EXPECT_EQ(kept->documents.back().id, "d5");  // the undated and the two oldest dropped

    // A reviewed photo note older than all 96 others is still kept.
    const RelationshipVisionDraft draft{"V1", saved.people[0].id, "Sam", "img", "A bike.", "Gemma", day(0)};
    const std::optional<vault::LocalDataVault> withNote = Ops::savingVisionNote(saved.people, saved.vault, "ann", draft, day(201));
    const auto* notes = Ops::relationshipReplaySource(withNote);
    EXPECT_EQ(notes->documents.size(), 96u);
    EXPECT_EQ(notes->documents.back().id, "local-relationship-vision-v1");
    EXPECT_EQ(notes->summary, "1 saved person \u2022 96 approved context notes.");
    auto empty = draft;
    empty.observation = "";
    EXPECT_EQ(refusal([&] { Ops::savingVisionNote(saved.people, saved.vault, "ann", empty, day(201)); }),
              "There is no reviewed photo draft to save.");
    const auto fresh = Ops::savingVisionNote(saved.people, std::nullopt, "ann", draft, day(201));
    EXPECT_EQ(fresh.sources.size(), 1u);
}

}  // namespace
}  // namespace velmora::relationships::test

namespace velmora::relationships::test {
namespace {

TEST(RelationshipPeopleContextForAReply, PersonThenApprovedThenTentativeDocuments) {
    const auto sam = person("P-1", "Sam");
    std::vector<vault::LocalDataVaultDocument> docs;
    for (int i = 0; i < 5; ++i) {
        docs.push_back(document("r" + std::to_string(i), vault::LocalDataVaultSourceKind::relationshipReplay, "t", "p", "",
                                i == 0 ? std::nullopt : std::optional<Date>(day(i)), {"person-id-P-1"}));
    }
    docs.push_back(document("other", vault::LocalDataVaultSourceKind::relationshipReplay, "t", "p", "", day(9), {"person-id-P-10"}));
    storage::LocalConversationSession chat;
    records::ChatBubble said;
    said.id = "m1";
    said.text = "I met Jordan at work";
    chat.messages.push_back(said);
    const auto out = peopleContextDocuments("Should Sam and Jordan meet?", "", {sam}, {chat}, {}, docs, day(10));
    std::vector<std::string> ids;
    for (const auto& d : out) ids.push_back(d.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"relationship-person-context-P-1", "r4", "r3", "r2", "relationship-mentioned-jordan"}));
    EXPECT_TRUE(peopleContextDocuments("nobody here", "", {sam}, {}, {}, docs, day(10)).empty());

    // An index made once over the vault's sources answers every later turn the same way.
    vault::LocalDataVault stored;
    stored.sources.resize(2);
    stored.sources[0].documents.assign(docs.begin(), docs.begin() + 2);
    stored.sources[1].documents.assign(docs.begin() + 2, docs.end());
    const PeopleVaultIndex index(stored);
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_EQ(peopleContextDocuments("Should Sam and Jordan meet?", "", {sam}, {chat}, {}, index, day(10)), out);
    }
}

}  // namespace
}  // namespace velmora::relationships::test
