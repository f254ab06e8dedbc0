#include <algorithm>

#include <gtest/gtest.h>

#include "world_model_samples.h"
#include "worldmodel/personal_world_model_adapter.h"
#include "worldmodel/personal_world_model_store.h"

namespace velmora::worldmodel {
namespace {

using Adapter = PersonalWorldModelAdapter;
using Kind = vault::LocalDataVaultSourceKind;
using test::at;

constexpr const char* kOwner = "owner";

vault::LocalDataVaultDocument document(std::string id, std::string sourceID, Kind kind, std::string body,
                                       std::vector<std::string> tags = {}) {
    vault::LocalDataVaultDocument d;
    d.id = std::move(id);
    d.sourceID = std::move(sourceID);
    d.sourceKind = kind;
    d.sourceTitle = std::string(vault::title(kind));
    d.title = "Title " + d.id;
    d.preview = "preview";
    d.body = std::move(body);
    d.tags = std::move(tags);
    d.updatedAt = at("2025-02-01T10:00:00Z");
    return d;
}

vault::LocalDataVaultSourceBackup source(std::string id, Kind kind, std::vector<vault::LocalDataVaultDocument> docs) {
    vault::LocalDataVaultSourceBackup s;
    s.id = std::move(id);
    s.kind = kind;
    s.title = std::string(vault::title(kind));
    s.lastSyncedAt = at("2025-02-01T10:00:00Z");
    s.documentCount = static_cast<int>(docs.size());
    s.documents = std::move(docs);
    return s;
}

constexpr auto User = records::BubbleRole::user;
constexpr auto Assistant = records::BubbleRole::assistant;

struct Message {
    const char* id;
    records::BubbleRole role;
    const char* text;
};

storage::LocalConversationSession session(std::string id, std::vector<Message> messages) {
    storage::LocalConversationSession s;
    s.id = std::move(id);
    for (const auto& m : messages) {
        records::ChatBubble bubble;
        bubble.id = m.id;
        bubble.role = m.role;
        bubble.text = m.text;
        s.messages.push_back(std::move(bubble));
    }
    return s;
}

struct PersonalWorldModelAdapterTest : ::testing::Test {
    vault::LocalDataVault vault{kOwner, at("2025-02-02T00:00:00Z"),
                                {source("local-life-calendar", Kind::calendar,
                                        {document("cal-1", "local-life-calendar", Kind::calendar, "Gym on Mondays"),
                                         document("cal-2", "local-life-calendar", Kind::calendar, "")}),
                                 source("local-relationship-replay", Kind::relationshipReplay,
                                        {document("ana-notes", "local-relationship-replay", Kind::relationshipReplay,
                                                  "Ana likes tea", {"relationship", "person-id-p1"})}),
                                 source("velmora-profile", Kind::profile,
                                        {document("profile", "velmora-profile", Kind::profile, "Loves climbing")})}};
    std::vector<Adapter::Person> people{{"p1", " Ana ", {"Annie", "ana", " Nan "}, at("2025-01-01T00:00:00Z"),
                                         at("2025-01-05T00:00:00Z")},
                                        {"p2", "Bo", {}, at("2025-01-02T00:00:00Z"), at("2025-01-02T00:00:00Z")},
                                        {"p3", "  ", {}, {}, {}}};
    std::vector<storage::LocalConversationSession> sessions{session(
        "s1", {{"m1", User, "Lunch with annie today"}, {"m2", Assistant, "Sounds nice"}, {"m3", User, " \n "},
               {"m4", User, "I prefer tea"}, {"m5", User, "\xE3\x80\x80"}})};
    Date t1 = at("2025-03-01T00:00:00Z") + std::chrono::milliseconds(300);
    Date t2 = at("2025-03-02T00:00:00Z");

    PersonalWorldModel rebuild(const PersonalWorldModel& base, Date now) {
        return Adapter::merging(base, &vault, people, sessions, now);
    }
};

std::vector<std::string> ids(const auto& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.id);
    return out;
}

TEST_F(PersonalWorldModelAdapterTest, BuildsEvidenceAndPeopleFromTheSources) {
    const PersonalWorldModel model = rebuild(PersonalWorldModel::empty(kOwner, at("2025-01-01T00:00:00Z")), t1);
    EXPECT_EQ(model.updatedAt, at("2025-03-01T00:00:00Z"));
    EXPECT_EQ(ids(model.entities), (std::vector<std::string>{"entity:self", "entity:person:p1", "entity:person:p2"}));
    EXPECT_EQ(model.entities[1].canonicalName, "Ana");
    EXPECT_EQ(model.entities[1].aliases, (std::vector<std::string>{"Annie", "Nan"}));
    EXPECT_EQ(model.entities[0].type, PersonalEntityType::selfEntity);

    struct Expected {
        const char* id;
        Kind kind;
        std::optional<std::string> subject;
        PersonalEvidenceType type;
        bool userAuthored;
        bool thirdParty;
        const char* content;
    };
    const Expected expected[] = {
        {"vault:local-life-calendar/cal-1", Kind::calendar, std::nullopt, PersonalEvidenceType::behavioralAggregate,
         false, false, "Title cal-1\nGym on Mondays"},
        {"vault:local-life-calendar/cal-2", Kind::calendar, std::nullopt, PersonalEvidenceType::behavioralAggregate,
         false, false, "Title cal-2\npreview"},
        {"vault:local-relationship-replay/ana-notes", Kind::relationshipReplay, "entity:person:p1",
         PersonalEvidenceType::reviewedInterpretation, false, true, "Title ana-notes\nAna likes tea"},
        {"vault:velmora-profile/profile", Kind::profile, std::nullopt, PersonalEvidenceType::userStatement, true, false,
         "Title profile\nLoves climbing"},
        {"chat:s1/m1", Kind::tolvaRead, std::nullopt, PersonalEvidenceType::userStatement, true, true,
         "Lunch with annie today"},
        {"chat:s1/m4", Kind::tolvaRead, std::nullopt, PersonalEvidenceType::userStatement, true, false, "I prefer tea"},
    };
    ASSERT_EQ(model.evidence.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const PersonalEvidence& e = model.evidence[i];
        const Expected& x = expected[i];
        EXPECT_EQ(e.id, x.id);
        EXPECT_EQ(e.sourceKind, x.kind) << x.id;
        EXPECT_EQ(e.subjectEntityID, x.subject) << x.id;
        EXPECT_EQ(e.evidenceType, x.type) << x.id;
        EXPECT_EQ(e.userAuthored, x.userAuthored) << x.id;
        EXPECT_EQ(e.containsThirdPartyData, x.thirdParty) << x.id;
        EXPECT_EQ(e.content, x.content) << x.id;
        EXPECT_EQ(e.ingestedAt, at("2025-03-01T00:00:00Z")) << x.id;
        EXPECT_EQ(e.provenance.adapterID, Adapter::kAdapterID) << x.id;
    }
    EXPECT_EQ(model.evidence[0].provenance.sourceRecordID, "cal-1");
    EXPECT_EQ(model.evidence[4].provenance.sourceRecordID, "s1");
    EXPECT_EQ(model.evidence[4].observedAt, std::nullopt);
}

TEST_F(PersonalWorldModelAdapterTest, RebuildWithUnchangedInputGivesAnEqualModel) {
    const PersonalWorldModel first = rebuild(test::fullModel(kOwner), t1);
    const PersonalWorldModel second = rebuild(first, t2);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second.updatedAt, at("2025-03-01T00:00:00Z"));
    // What is stored reads back equal, so the next refresh saves nothing.
    EXPECT_EQ(PersonalWorldModelStore::decode(PersonalWorldModelStore::encode(first), kOwner), first);
    EXPECT_EQ(rebuild(PersonalWorldModelStore::decode(PersonalWorldModelStore::encode(first), kOwner), t2), first);
}

TEST_F(PersonalWorldModelAdapterTest, ReviewedAndConsolidatedItemsSurviveARebuild) {
    PersonalWorldModel base = test::fullModel(kOwner);
    base.applyUserVerdict(PersonalBeliefUserVerdict::accurate, "b2", at("2025-02-20T00:00:00Z"));
    // An adapter-made person entity that consolidation later changed, and one it did not.
    PersonalEntity consolidated{"entity:person:p2", PersonalEntityType::person, "Bo", {"Bobby"}, {}, {}, false,
                                test::sampleDerivation()};
    PersonalEntity stale{"entity:person:gone", PersonalEntityType::person, "Gone", {}, {}, {}, true, std::nullopt};
    base.entities.push_back(consolidated);
    base.entities.push_back(stale);
    PersonalEvidence foreign = base.evidence[0];
    foreign.id = "import-1";
    foreign.provenance.adapterID = "velmora-import";
    base.evidence.push_back(foreign);

    people.erase(people.begin() + 1);  // Bo is no longer saved
    const PersonalWorldModel model = Adapter::merging(base, nullptr, people, {}, t2);

    EXPECT_EQ(model.beliefs, base.beliefs);
    EXPECT_EQ(model.relations, base.relations);
    EXPECT_EQ(model.events, base.events);
    EXPECT_EQ(model.episodes, base.episodes);
    EXPECT_EQ(model.consolidationCheckpoint, base.consolidationCheckpoint);
    EXPECT_EQ(model.pendingConsolidationProposals, base.pendingConsolidationProposals);
    EXPECT_EQ(model.ownerKey, base.ownerKey);
    EXPECT_EQ(ids(model.entities), (std::vector<std::string>{"entity:person:ana", "entity:self", "entity:person:p2",
                                                             "entity:person:p1"}));
    EXPECT_EQ(model.entities[2], consolidated);
    // Evidence of other adapters stays; the sample's records name another adapter too.
    EXPECT_EQ(ids(model.evidence), (std::vector<std::string>{"e1", "e2", "import-1"}));
    EXPECT_EQ(model.updatedAt, t2);
}

TEST_F(PersonalWorldModelAdapterTest, RemovingAVaultSourceRemovesOnlyItsEvidence) {
    const PersonalWorldModel first = rebuild(test::fullModel(kOwner), t1);
    vault = vault.removingSource("local-life-calendar");
    vault.sources[1].documents[0].body = "Loves bouldering";  // the profile changed too
    const PersonalWorldModel second = rebuild(first, t2);

    std::vector<PersonalEvidence> expected;
    for (const auto& e : first.evidence) {
        if (e.sourceID == "local-life-calendar" && e.provenance.adapterID == Adapter::kAdapterID) continue;
        expected.push_back(e);
        if (e.id == "vault:velmora-profile/profile") {
            expected.back().content = "Title profile\nLoves bouldering";
            expected.back().ingestedAt = t2;
        }
    }
    EXPECT_EQ(second.evidence, expected);
    EXPECT_EQ(second.entities, first.entities);
    EXPECT_EQ(second.beliefs, first.beliefs);
    EXPECT_EQ(second.updatedAt, t2);
}

TEST_F(PersonalWorldModelAdapterTest, AVaultOfAnotherOwnerIsNotRead) {
    vault.ownerKey = "someone-else";
    const PersonalWorldModel model = rebuild(PersonalWorldModel::empty(kOwner, at("2025-01-01T00:00:00Z")), t1);
    EXPECT_EQ(ids(model.evidence), (std::vector<std::string>{"chat:s1/m1", "chat:s1/m4"}));
}

TEST_F(PersonalWorldModelAdapterTest, InvalidTextIsRepairedSoTheModelCanBeSaved) {
    sessions[0].messages[3].text = "caf\xC3 tea";
    const PersonalWorldModel model = rebuild(PersonalWorldModel::empty(kOwner, at("2025-01-01T00:00:00Z")), t1);
    EXPECT_EQ(model.evidence.back().content, "caf\xEF\xBF\xBD tea");
    EXPECT_NO_THROW(PersonalWorldModelStore::encode(model));
}

}  // namespace
}  // namespace velmora::worldmodel
