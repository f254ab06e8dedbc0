#include <gtest/gtest.h>

#include "reasoning_fixtures.h"
#include "worldmodel/consolidation_privacy_explanation.h"

namespace velmora::worldmodel {
namespace {

using test::evidence;
using Type = PersonalEvidenceType;
using Section = PersonalWorldModelPrivacyExplanation::Section;

const char* kAuthority = "You are the authority here. I would revise this if you told me it no longer fits.";
const char* kWeaken =
    "I'd weaken this read if the contradictory pattern kept showing up, or if you said I've misunderstood what was "
    "driving these choices.";
const char* kChange =
    "I'd change this read if newer situations consistently looked different, or if you told me I've misunderstood "
    "what mattered.";

TEST(ConsolidationPrivacyExplanationTest, SectionsByEvidenceTypeAndStatus) {
    const PersonalWorldModel model = test::modelWith({evidence("u1", Type::userStatement), evidence("s1"),
                                                      evidence("i1", Type::tolvaInference), evidence("d1", Type::systemProjection),
                                                      evidence("c1", Type::userConfirmation)});
    struct Case {
        const char* name;
        PersonalBeliefStatus status;
        std::vector<std::string> forIDs;
        std::vector<std::string> againstIDs;
        std::vector<Section> expected;
    };
    const Case cases[] = {
        {"nothing resolves", PersonalBeliefStatus::supported, {"x1"}, {"x2"}, {{"What would change my mind", {kChange}}}},
        {"one of each kind in list order",
         PersonalBeliefStatus::tentative,
         {"i1", "s1", "u1", "c1"},
         {},
         {{"You explicitly said", {"Evidence u1", "Evidence c1"}},
          {"I observed", {"Evidence s1"}},
          {"My working interpretation", {"Evidence i1"}},
          {"What would change my mind", {kChange}}}},
        {"confirmed with contradiction",
         PersonalBeliefStatus::userConfirmed,
         {},
         {"s1"},
         {{"Evidence against", {"Evidence s1"}}, {"What would change my mind", {kAuthority}}}},
        {"outdated with contradiction listed twice",
         PersonalBeliefStatus::outdated,
         {"d1", "s1"},
         {"s1"},
         {{"I observed", {"Evidence s1"}},
          {"Velmora derived", {"Evidence d1"}},
          {"Evidence against", {"Evidence s1"}},
          {"What would change my mind", {kWeaken}}}},
    };
    for (const auto& c : cases) {
        PersonalBelief belief = test::belief("b", "entity:self", c.status);
        belief.evidenceForIDs = c.forIDs;
        belief.evidenceAgainstIDs = c.againstIDs;
        EXPECT_EQ(PersonalWorldModelPrivacyExplanation::sections(belief, model), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace velmora::worldmodel
