// The people projection over plain values: which sources feed which person, in which order.
#include <gtest/gtest.h>

#include "../../relationships/relationship_fixtures.h"
#include "app/people/people_projection.h"

namespace velmora::app::people {
namespace {

using relationships::RelationshipConnectionDiscoveryCandidate;
using relationships::RelationshipMentionCandidate;
using relationships::RelationshipPerson;
using relationships::test::day;
using relationships::test::document;
using K = vault::LocalDataVaultSourceKind;

RelationshipPerson saved(std::string id, std::string name, std::vector<std::string> aliases = {}, int updated = 0,
                         std::int64_t conversation = 1, RelationshipRole role = RelationshipRole::unconfirmed) {
    return relationships::test::person(std::move(id), name, std::move(aliases), day(updated), role, conversation);
}

vault::LocalDataVaultSourceBackup source(std::string id, K kind, std::vector<vault::LocalDataVaultDocument> documents) {
    vault::LocalDataVaultSourceBackup s;
    s.id = std::move(id);
    s.kind = kind;
    s.title = "Source";
    s.documentCount = static_cast<int>(documents.size());
    s.documents = std::move(documents);
    return s;
}

// A contact card and a calendar entry that mentions the text.
std::vector<vault::LocalDataVaultSourceBackup> cardsMentioned(
    const std::vector<std::pair<std::string, std::string>>& cards, const std::string& calendarText) {
    std::vector<vault::LocalDataVaultDocument> contacts;
    for (const auto& [id, title] : cards) contacts.push_back(document(id, K::contacts, title, "", ""));
    return {source("contacts", K::contacts, contacts),
            source("calendar", K::calendar, {document("cal-1", K::calendar, "Plans", calendarText, calendarText, day(5))})};
}

worldmodel::PersonalEntity entity(std::string id, std::string name, std::vector<std::string> aliases = {},
                                  bool confirmed = false) {
    worldmodel::PersonalEntity e;
    e.id = std::move(id);
    e.canonicalName = std::move(name);
    e.aliases = std::move(aliases);
    e.userConfirmed = confirmed;
    return e;
}

std::shared_ptr<const worldmodel::PersonalWorldModel> world(std::vector<worldmodel::PersonalEntity> entities) {
    auto model = worldmodel::PersonalWorldModel::empty("owner", day(0));
    model.entities = std::move(entities);
    return std::make_shared<const worldmodel::PersonalWorldModel>(std::move(model));
}

RelationshipMentionCandidate mention(std::string name, int count = 1) { return {std::move(name), count, {}, day(1)}; }

ConnectionsMessagesReference thread(std::int64_t id, std::string name, std::vector<std::string> aliases = {}, int sent = 5) {
    return {id, std::move(name), std::move(aliases), sent, std::nullopt, std::nullopt};
}

std::vector<std::string> ids(const std::vector<RelationshipMatrixPerson>& people) {
    std::vector<std::string> out;
    for (const auto& p : people) out.push_back(p.id);
    return out;
}

const RelationshipMatrixPerson& find(const std::vector<RelationshipMatrixPerson>& people, const std::string& id) {
    for (const auto& p : people) {
        if (p.id == id) return p;
    }
    throw std::runtime_error("no person " + id);
}

TEST(PeopleProjection, SavedPeopleLeadNewestFirstAndAtMost24) {
    PeopleProjectionInputs in;
    for (int i = 0; i < 30; ++i) in.savedPeople.push_back(saved("p" + std::to_string(i), "Person " + std::to_string(i), {}, i));
    in.savedPeople.push_back(saved("tie", "Tied Twin", {}, 29));  // same date as p29, stored later
    // The oldest saved person's card is mentioned, but its name is still an identity term.
    in.vaultSources = cardsMentioned({{"card-0", "Person 0"}}, "Lunch with Person 0");
    in.mentionCandidates = {mention("Zed")};
    const auto people = buildPeople(in);
    ASSERT_EQ(people.size(), 24u);
    EXPECT_EQ(people[0].id, "p29");
    EXPECT_EQ(people[1].id, "tie");
    EXPECT_EQ(people[2].id, "p28");
    EXPECT_EQ(people[23].id, "p7");
    for (const auto& p : people) EXPECT_TRUE(p.savedPersonID) << p.id;
}

TEST(PeopleProjection, SourcesMergeByNameAndEachHumanShowsOnce) {
    PeopleProjectionInputs in;
    in.savedPeople = {saved("ana", "Ana", {}, 3, 1), saved("sam", "Samuel", {"Sam"}, 2, 2), saved("mia", "Mía", {}, 1, 3),
                      saved("jo", "Jordan", {"jose"}, 0, 4)};
    in.vaultSources = cardsMentioned({{"card-ana", "Ana"},
                                      {"card-sam1", "Sam Green"},
                                      {"card-sam2", "Sam Blue"},
                                      {"card-jose", "José Perez (José)"},
                                      {"card-bob", "Robert (Bob)"}},
                                     "Ana, Sam Green, Sam Blue, José Perez and Bob came over.");
    // Both Sam cards carry the alias Sam.
    for (auto& d : in.vaultSources[0].documents) {
        if (d.id == "card-sam1" || d.id == "card-sam2") d.body = "Also known as: Sam";
    }
    in.worldModel = world({entity("e-mia", "Mia", {"Mimi"}), entity("e-lone", "Unmatched Person"),
                           entity("e-shared", "Someone", {"Ana"})});
    in.mentionCandidates = {mention("mia", 2), mention("J"), mention("Kai", 3)};
    in.messagesReferences = {thread(1, "Ana Smith", {"Ana"}), thread(9, "Chris")};

    const auto people = buildPeople(in);
    EXPECT_EQ(ids(people), (std::vector<std::string>{"ana", "sam", "mia", "jo", "contact-reference:card-bob",
                                                     "entity:e-lone", "mention:j", "mention:kai", "messages:9"}));
    // Ana: her own thread by conversation id, the entity of which Ana is an alias.
    const auto& ana = find(people, "ana");
    EXPECT_EQ(ana.messagesConversationID, 1);
    EXPECT_EQ(ana.sentMessageCount, 5);
    EXPECT_EQ(ana.entityID, "e-shared");
    // Samuel: two cards carry Sam, so neither is attached, and both are left out as duplicates.
    // Its documents: the calendar entry and both cards name Sam.
    EXPECT_EQ(find(people, "sam").evidenceCount, 3);
    // Mía takes the entity Mia and the mention mia; phase 4 skips the mention.
    EXPECT_EQ(find(people, "mia").entityID, "e-mia");
    EXPECT_EQ(find(people, "mia").mentionCount, 2);
    // A single-letter mention can stand alone but overlaps nobody.
    EXPECT_EQ(find(people, "mention:j").name, "J");
}

TEST(PeopleProjection, MessagesThreadsAttachByConversationOrByOneOverlappingName) {
    PeopleProjectionInputs in;
    in.savedPeople = {saved("alex", "Alex", {}, 2, 7), saved("renamed", "Robin", {}, 1, 8)};
    in.messagesReferences = {thread(9, "Alex Smith", {"Alex"}, 40), thread(8, "Bobby Tables", {}, 3)};
    const auto people = buildPeople(in);
    // Alex keeps only its own conversation (7, not listed); the Alex Smith thread overlaps it.
    // The renamed person carries thread 8, which also shows once more as a Messages person.
    EXPECT_EQ(ids(people), (std::vector<std::string>{"alex", "renamed", "messages:8"}));
    EXPECT_EQ(find(people, "alex").sentMessageCount, 0);
    EXPECT_EQ(find(people, "alex").messagesConversationID, 7);
    EXPECT_EQ(find(people, "renamed").sentMessageCount, 3);

    EXPECT_EQ(messageReference(std::nullopt, {"alex"}, in.messagesReferences)->conversationID, 9);
    EXPECT_FALSE(messageReference(std::int64_t{7}, {"Alex Smith"}, in.messagesReferences));
    in.messagesReferences.push_back(thread(10, "Alex Jones", {"Alex"}));
    EXPECT_FALSE(messageReference(std::nullopt, {"Alex"}, in.messagesReferences));  // two match
}

TEST(PeopleProjection, DiscoveryNeedsExactlyOneOverlapOfKeysOfTwoOrMoreCharacters) {
    const std::vector<RelationshipConnectionDiscoveryCandidate> candidates = {
        {"c1", "José Pérez", {"Pepe"}, {}, {}}, {"c2", "Sam Green", {"Sam"}, {}, {}}, {"c3", "Sam Blue", {"Sam"}, {}, {}}};
    EXPECT_EQ(discovery({"jose perez"}, candidates)->id, "c1");  // folded
    EXPECT_EQ(discovery({"  PEPE "}, candidates)->id, "c1");     // trimmed
    EXPECT_FALSE(discovery({"Sam"}, candidates));                // two
    EXPECT_FALSE(discovery({"J"}, {{"c4", "J", {}, {}, {}}}));   // too short to overlap
    EXPECT_EQ(nameKeySet({"Ana", "ANA", " ána ", "J"}), std::vector<std::string>{"ana"});
}

TEST(PeopleProjection, NothingGivesNoPeopleAndTheSelectionFollowsThePeople) {
    EXPECT_TRUE(buildPeople({}).empty());
    EXPECT_FALSE(reconcileSelection(std::string("x"), {}));
    EXPECT_FALSE(selectedPerson(std::nullopt, {}));

    std::vector<RelationshipMatrixPerson> people(3);
    people[0].id = "a";
    people[1].id = "b";
    people[2].id = "c";
    struct Case {
        std::optional<std::string> selected;
        std::string kept;
    };
    for (const auto& [selected, kept] : std::vector<Case>{{std::nullopt, "a"}, {"c", "c"}, {"gone", "a"}}) {
        EXPECT_EQ(reconcileSelection(selected, people), kept);
        EXPECT_EQ(selectedPerson(selected, people)->id, kept);
    }
}

TEST(PeopleProjection, TwentyFourSavedPeopleLeaveNoRoomForOtherSources) {
    PeopleProjectionInputs in;
    for (int i = 0; i < 24; ++i) in.savedPeople.push_back(saved("p" + std::to_string(i), "Person " + std::to_string(i), {}, i));
    in.worldModel = world({entity("e", "Elsewhere")});
    in.mentionCandidates = {mention("Kai")};
    in.messagesReferences = {thread(99, "Chris")};
    const auto people = buildPeople(in);
    EXPECT_EQ(people.size(), 24u);
    EXPECT_TRUE(std::all_of(people.begin(), people.end(), [](const auto& p) { return p.savedPersonID.has_value(); }));
}

TEST(PeopleProjection, NamesInSeveralScriptsMatchAcrossSources) {
    PeopleProjectionInputs in;
    in.savedPeople = {saved("li", "李小龙", {}, 1, 1), saved("el", "Élodie", {"Lo"}, 0, 2)};
    in.worldModel = world({entity("e-li", "李小龙"), entity("e-el", "ELODIE"), entity("e-ol", "Ольга")});
    in.mentionCandidates = {mention("ольга", 4)};
    const auto people = buildPeople(in);
    EXPECT_EQ(ids(people), (std::vector<std::string>{"li", "el", "entity:e-ol"}));
    EXPECT_EQ(find(people, "li").entityID, "e-li");
    EXPECT_EQ(find(people, "el").entityID, "e-el");
    EXPECT_EQ(find(people, "entity:e-ol").mentionCount, 4);
}

}  // namespace
}  // namespace velmora::app::people
