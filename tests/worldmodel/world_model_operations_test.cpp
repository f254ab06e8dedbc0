#include <gtest/gtest.h>

#include "world_model_samples.h"
#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel {
namespace {

using test::at;
using V = PersonalBeliefUserVerdict;
using S = PersonalBeliefStatus;

PersonalBelief belief(std::string id, double confidence, std::vector<std::string> evidenceFor) {
    PersonalBelief b;
    b.id = std::move(id);
    b.subjectEntityID = "entity:self";
    b.confidence = confidence;
    b.evidenceForIDs = std::move(evidenceFor);
    b.firstObservedAt = b.lastUpdatedAt = at("2025-01-01T00:00:00Z");
    return b;
}

TEST(WorldModelOperations, ApplyUserVerdictSetsStatusAndBoundsConfidence) {
    struct Case {
        V verdict;
        double confidence;
        bool hasEvidence;
        S status;
        double expected;
    };
    const Case cases[] = {
        {V::accurate, 0.4, true, S::userConfirmed, 0.95},   {V::accurate, 0.99, false, S::userConfirmed, 0.99},
        {V::partlyAccurate, 0.3, true, S::supported, 0.55}, {V::partlyAccurate, 0.9, true, S::supported, 0.8},
        {V::partlyAccurate, 0.6, true, S::supported, 0.6},  {V::unsure, 0.42, true, S::supported, 0.42},
        {V::unsure, 0.42, false, S::tentative, 0.42},       {V::inaccurate, 0.9, true, S::disputed, 0.15},
        {V::notForMe, 0.1, true, S::disputed, 0.1},
    };
    const Date now = at("2025-06-01T12:00:00Z");
    for (const auto& c : cases) {
        PersonalWorldModel model = PersonalWorldModel::empty("o", at("2025-01-01T00:00:00Z"));
        model.beliefs = {belief("x", 0.5, {}), belief("b", c.confidence, c.hasEvidence ? std::vector<std::string>{"e"}
                                                                                      : std::vector<std::string>{}),
                         belief("b", 0.5, {})};
        model.applyUserVerdict(c.verdict, "b", now);
        const PersonalBelief& changed = model.beliefs[1];
        EXPECT_EQ(changed.status, c.status) << rawValue(c.verdict);
        EXPECT_DOUBLE_EQ(changed.confidence, c.expected) << rawValue(c.verdict);
        EXPECT_EQ(changed.userVerdict, c.verdict);
        EXPECT_EQ(changed.lastUpdatedAt, now);
        EXPECT_EQ(model.updatedAt, now);
        EXPECT_EQ(model.beliefs[0], belief("x", 0.5, {}));  // only the first match changes
        EXPECT_EQ(model.beliefs[2], belief("b", 0.5, {}));
    }
}

TEST(WorldModelOperations, UnknownBeliefIdChangesNothing) {
    const Date now = at("2025-06-01T12:00:00Z");
    const PersonalWorldModel original = test::fullModel();
    PersonalWorldModel model = original;
    model.applyUserVerdict(V::accurate, "missing", now);
    model.markBeliefOutdated("missing", now);
    model.markSuperseded("b1", "missing", now);
    model.markSuperseded("b1", "b1", now);
    EXPECT_EQ(model, original);
}

TEST(WorldModelOperations, OutdatedKeepsVerdictAndSupersededLinksBoth) {
    const Date now = at("2025-06-01T12:00:00Z");
    PersonalWorldModel model = test::fullModel();
    model.markBeliefOutdated("b1", now);
    EXPECT_EQ(model.beliefs[0].status, S::outdated);
    EXPECT_DOUBLE_EQ(model.beliefs[0].confidence, 0.1);
    EXPECT_EQ(model.beliefs[0].userVerdict, V::partlyAccurate);
    EXPECT_EQ(model.updatedAt, now);

    model = test::fullModel();
    model.markSuperseded("b2", "b1", now);
    EXPECT_EQ(model.beliefs[1].status, S::superseded);
    EXPECT_EQ(model.beliefs[1].supersededByBeliefID, "b1");
    EXPECT_EQ(model.beliefs[0].supersedesBeliefID, "b2");
    EXPECT_EQ(model.beliefs[0].lastUpdatedAt, now);
    EXPECT_EQ(model.beliefs[1].lastUpdatedAt, now);
    EXPECT_EQ(model.updatedAt, now);
}

TEST(WorldModelOperations, CurrentBeliefsSkipOutdatedSupersededAndRejected) {
    PersonalWorldModel model = PersonalWorldModel::empty("o", at("2025-01-01T00:00:00Z"));
    struct Case {
        S status;
        std::optional<V> verdict;
        bool current;
    };
    const Case cases[] = {
        {S::tentative, std::nullopt, true},  {S::disputed, V::unsure, true},   {S::userConfirmed, V::accurate, true},
        {S::outdated, std::nullopt, false},  {S::superseded, V::accurate, false}, {S::supported, V::inaccurate, false},
        {S::supported, V::notForMe, false},  {S::supported, V::partlyAccurate, true},
    };
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        PersonalBelief b = belief("b" + std::to_string(i), 0.5, {});
        b.status = cases[i].status;
        b.userVerdict = cases[i].verdict;
        EXPECT_EQ(b.isCurrent(), cases[i].current) << i;
        if (cases[i].current) expected.push_back(b.id);
        model.beliefs.push_back(b);
    }
    std::vector<std::string> current;
    for (const auto& b : model.currentBeliefs()) current.push_back(b.id);
    EXPECT_EQ(current, expected);
}

TEST(WorldModelOperations, EntitiesMentionedMatchWholeWordsCaseInsensitively) {
    PersonalWorldModel model = PersonalWorldModel::empty("o", at("2025-01-01T00:00:00Z"));
    auto add = [&](std::string id, PersonalEntityType type, std::string name, std::vector<std::string> aliases) {
        model.entities.push_back({std::move(id), type, std::move(name), std::move(aliases), {}, {}, false, {}});
    };
    add("ana", PersonalEntityType::person, "Ana", {"Annie"});
    add("self", PersonalEntityType::selfEntity, "Me", {"Sam"});
    add("c++", PersonalEntityType::interest, "C++", {});
    add("jo", PersonalEntityType::person, "J", {"Jo"});
    add("zoe", PersonalEntityType::person, "Zoë", {});
    add("dr", PersonalEntityType::person, "Dr. Who (x)", {});

    struct Case {
        const char* text;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"had lunch with ANNIE today", {"ana"}},
        {"Banana bread", {}},                    // inside a word
        {"ana2 and _ana_", {"ana"}},             // a digit touches it; an underscore does not
        {"Sam and me went", {}},                 // the user's own entity is never listed
        {"learning c++ again", {"c++"}},         // metacharacters are literal
        {"J said hi", {}},                       // one-character names are ignored
        {"jo and Ana and Jo", {"ana", "jo"}},    // model order, each once
        {"zoë", {"zoe"}},
        {"dr. who (x) called", {"dr"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ids;
        for (const auto& e : model.entitiesMentioned(c.text)) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids) << c.text;
    }
    EXPECT_TRUE(PersonalWorldModel::empty("o", {}).entitiesMentioned("Ana").empty());
}

TEST(WorldModelOperations, NormalizedAliasesTrimFoldAndDeduplicate) {
    struct Case {
        std::vector<std::string> aliases;
        const char* canonical;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"  Annie ", "", "\n", "annie", "ANNIE", "Nan"}, "Ana", {"Annie", "Nan"}},
        {{"ana", " ÁNA\t", "Anita"}, " Ana ", {"Anita"}},
        {{"Zoe", "zoë"}, "Zoë Smith", {"Zoe"}},
        {{"Renée", "renee", "RENEE"}, "R", {"Renée"}},
        {{}, "x", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PersonalEntity::normalizedAliases(c.aliases, c.canonical), c.expected) << c.canonical;
    }
}

}  // namespace
}  // namespace velmora::worldmodel
