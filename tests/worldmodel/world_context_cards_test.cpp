#include <gtest/gtest.h>

#include "reasoning_fixtures.h"
#include "worldmodel/world_context_cards.h"

namespace velmora::worldmodel {
namespace {

using test::evidence;
using Type = PersonalEvidenceType;
namespace Cards = PersonalWorldContextCards;

class WorldContextCardsTest : public ::testing::Test {
protected:
    WorldContextDateFormatter dates{"en_US", "UTC"};
    PersonalWorldModel model = test::modelWith({});
    EvidenceByID evidenceByID;
    EntityByID entityByID;

    void add(PersonalEvidence e) { model.evidence.push_back(std::move(e)); }
    void index() {
        evidenceByID.clear();
        entityByID.clear();
        for (const auto& e : model.evidence) evidenceByID.emplace(e.id, &e);
        for (const auto& e : model.entities) entityByID.emplace(e.id, &e);
    }
};

TEST_F(WorldContextCardsTest, BeliefCardShowsEvidenceBeforeItsReading) {
    add(evidence("u1", Type::userStatement));
    add(evidence("s1"));
    add(evidence("i1", Type::tolvaInference));
    add(evidence("d1", Type::systemProjection));
    auto against = evidence("x1");
    against.containsThirdPartyData = true;
    add(against);
    index();

    PersonalBelief b = test::belief("b1", "ent-maya", PersonalBeliefStatus::tentative, 0.625);
    b.evidenceForIDs = {"i1", "s1", "u1", "d1", "missing"};
    b.evidenceAgainstIDs = {"x1"};
    b.contextTags = {"work"};
    const auto card = Cards::beliefDocument(b, evidenceByID, entityByID, dates);
    EXPECT_EQ(card.id, "world-belief-b1");
    EXPECT_EQ(card.sourceID, "local-world-model");
    EXPECT_EQ(card.sourceKind, vault::LocalDataVaultSourceKind::tolvaRead);
    EXPECT_EQ(card.sourceTitle, "Personal world model");
    EXPECT_EQ(card.title, "Working read about Maya: likes");
    EXPECT_EQ(card.subtitle, "Provisional and evidence-linked");
    EXPECT_EQ(card.preview, "Likes hiking");
    EXPECT_EQ(card.body,
              "USER-STATED\n- Evidence u1\n\nSOURCE-RECORDED\n- Evidence s1\n\nVELMORA-DERIVED\n- Evidence d1\n\n"
              "TOLVA INFERRED\n- Evidence i1\n\nTOLVA HYPOTHESIS\n- Likes hiking (63% working confidence)\n\n"
              "CONTRADICTING EVIDENCE\n- Evidence x1\n\nUNCERTAINTIES\n- Evidence is mixed. Keep the interpretation "
              "provisional.");
    EXPECT_EQ(card.tags,
              (std::vector<std::string>{"local", "world-model", "belief", "entity-id-ent-maya", "tentative", "work",
                                        "third-party"}));
    EXPECT_EQ(card.updatedAt, b.lastUpdatedAt);
}

TEST_F(WorldContextCardsTest, BeliefReadingAndUncertaintyByStatus) {
    add(evidence("x1"));
    index();
    struct Case {
        const char* name;
        PersonalBeliefStatus status;
        std::vector<std::string> against;
        std::optional<PersonalBeliefUserVerdict> verdict;
        const char* subject;
        std::string body;
        const char* subtitle;
        const char* title;
    };
    const std::string none =
        "UNCERTAINTIES\n- No meaningful contradictory evidence is currently attached; absence of contradiction is not proof.";
    const Case cases[] = {
        {"no evidence at all", PersonalBeliefStatus::supported, {}, std::nullopt, "entity:self",
         "TOLVA HYPOTHESIS\n- Likes hiking (63% working confidence)\n\n" + none, "Provisional and evidence-linked",
         "Working read about Me: likes"},
        {"contradicted, firm", PersonalBeliefStatus::supported, {"x1"}, PersonalBeliefUserVerdict::accurate, "ent-gone",
         "TOLVA HYPOTHESIS\n- Likes hiking (63% working confidence)\n\nCONTRADICTING EVIDENCE\n- Evidence x1",
         "Provisional and evidence-linked", "Working read about the user: likes"},
        {"contradicted, unsure", PersonalBeliefStatus::supported, {"x1"}, PersonalBeliefUserVerdict::unsure, "entity:self",
         "TOLVA HYPOTHESIS\n- Likes hiking (63% working confidence)\n\nCONTRADICTING EVIDENCE\n- Evidence x1\n\n"
         "UNCERTAINTIES\n- Evidence is mixed. Keep the interpretation provisional.",
         "Provisional and evidence-linked", "Working read about Me: likes"},
        {"outdated", PersonalBeliefStatus::outdated, {"gone"}, std::nullopt, "entity:self",
         "CHANGED / OUTDATED\n- Likes hiking (outdated; do not present as current truth)\n\n" + none, "Historical read",
         "Working read about Me: likes"},
    };
    for (const auto& c : cases) {
        PersonalBelief b = test::belief("b1", c.subject, c.status, 0.625);
        b.evidenceAgainstIDs = c.against;
        b.userVerdict = c.verdict;
        const auto card = Cards::beliefDocument(b, evidenceByID, entityByID, dates);
        EXPECT_EQ(card.body, c.body) << c.name;
        EXPECT_EQ(card.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(card.title, c.title) << c.name;
        EXPECT_EQ(card.tags[4], std::string(rawValue(c.status))) << c.name;
    }
}

TEST_F(WorldContextCardsTest, EvidenceLinesAreCutAndCapped) {
    const std::string exact(240, 'a');
    const std::string longer = std::string(239, 'b') + " c";  // 241 characters; the cut ends in a blank
    struct Case {
        std::string content;
        std::string line;
    };
    const Case cases[] = {
        {"  " + exact + "\n", "- " + exact},
        {longer, "- " + std::string(239, 'b') + "\u2026"},
        {" \t ", "- "},
    };
    for (const auto& c : cases) {
        PersonalEvidence e = evidence("e");
        e.content = c.content;
        std::vector<std::string> blocks;
        Cards::appendSection("T", {&e}, blocks);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0], "T\n" + c.line);
    }
    const auto e1 = evidence("1"), e2 = evidence("2"), e3 = evidence("3"), e4 = evidence("4");
    std::vector<std::string> blocks;
    Cards::appendSection("T", {}, blocks);
    EXPECT_TRUE(blocks.empty());
    Cards::appendSection("T", {&e1, &e2, &e3, &e4}, blocks);
    EXPECT_EQ(blocks[0], "T\n- Evidence 1\n- Evidence 2\n- Evidence 3");
}

TEST_F(WorldContextCardsTest, EpisodeAndEventCards) {
    for (int i = 1; i <= 4; ++i) add(evidence("e" + std::to_string(i)));
    model.evidence[3].containsThirdPartyData = true;
    index();

    LifeEpisode open = test::episode("ep1");
    open.summary = "Training most weeks";
    open.entityIDs = {"ent-maya", "ent-gone", "ent-lisbon"};
    open.evidenceIDs = {"e1", "e2", "e3", "e4"};
    auto card = Cards::episodeDocument(open, evidenceByID, entityByID, dates);
    EXPECT_EQ(card.id, "world-episode-ep1");
    EXPECT_EQ(card.subtitle, "Since Jan 1, 2025");
    EXPECT_EQ(card.updatedAt, open.startDate);
    EXPECT_EQ(card.body,
              "PEOPLE / EPISODE\n- Training most weeks\n- Status: active; confidence 60%\n- Relevant entities: Maya, "
              "Lisbon\n\nSUPPORTING EVIDENCE\n- Evidence e1\n- Evidence e2\n- Evidence e3\n\nUNCERTAINTIES\n- This "
              "episode is an evolving organization of evidence, not a permanent identity label.");
    EXPECT_EQ(card.tags, (std::vector<std::string>{"local", "world-model", "episode", "active", "third-party"}));

    LifeEpisode closed = test::episode("ep2", LifeEpisodeStatus::ended);
    closed.endDate = test::at("2025-03-01T00:00:00Z");
    closed.userConfirmed = true;
    card = Cards::episodeDocument(closed, evidenceByID, entityByID, dates);
    EXPECT_EQ(card.subtitle, "Jan 1, 2025\u2013Mar 1, 2025");
    EXPECT_EQ(card.updatedAt, closed.endDate);
    EXPECT_EQ(card.body, "PEOPLE / EPISODE\n- A chapter\n- Status: ended; confidence 60%");

    PersonalEvent event{"ev1", PersonalEventType::travel, "Lisbon trip", "A week away", test::at("2025-02-01T00:00:00Z"),
                        test::at("2025-02-08T00:00:00Z"), {}, {"e1"}, 0.8, true, std::nullopt};
    card = Cards::eventDocument(event, evidenceByID, entityByID, dates);
    EXPECT_EQ(card.subtitle, "User-confirmed event");
    EXPECT_EQ(card.updatedAt, event.endDate);
    EXPECT_EQ(card.body,
              "MEANINGFUL EVENT\n- A week away\n- When: Feb 1, 2025\n- Confidence: 80%\n- Ended: Feb 8, 2025\n\n"
              "SUPPORTING EVIDENCE\n- Evidence e1");
    EXPECT_EQ(card.tags, (std::vector<std::string>{"local", "world-model", "event", "travel"}));
    event.userConfirmed = false;
    event.endDate.reset();
    card = Cards::eventDocument(event, evidenceByID, entityByID, dates);
    EXPECT_EQ(card.subtitle, "Evidence-linked event");
    EXPECT_EQ(card.updatedAt, event.occurredAt);
    EXPECT_NE(card.body.find("\n\nUNCERTAINTIES\n- Tolva has not been told to treat this event interpretation as "
                             "settled fact."),
              std::string::npos);
}

}  // namespace
}  // namespace velmora::worldmodel
