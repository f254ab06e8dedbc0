#include <gtest/gtest.h>

#include "reasoning_fixtures.h"
#include "worldmodel/consolidation_policy.h"

namespace velmora::worldmodel {
namespace {

using test::evidence;
using Kind = LocalDataVaultSourceKind;
using Type = PersonalEvidenceType;
namespace Consolidator = PersonalWorldModelConsolidator;

TEST(ConsolidationPolicyTest, PermittedEvidence) {
    struct Case {
        const char* name;
        PersonalEvidence record;
        bool permitted;
    };
    auto with = [](Kind kind, Type type, auto change) {
        PersonalEvidence e = evidence("e", type, std::nullopt, 0.9, kind);
        change(e);
        return e;
    };
    const auto none = [](PersonalEvidence&) {};
    const Case cases[] = {
        {"calendar", with(Kind::calendar, Type::sourceRecord, none), true},
        {"wallet source id", with(Kind::calendar, Type::sourceRecord, [](auto& e) { e.sourceID = "local-wallet-sync"; }), false},
        {"wallet adapter", with(Kind::profile, Type::userStatement, [](auto& e) { e.provenance.adapterID = "MyWallet"; }), false},
        {"token ownership key",
         with(Kind::profile, Type::sourceRecord,
              [](auto& e) { e.structuredPayload = std::map<std::string, std::string>{{"Token_Ownership", "x"}}; }),
         false},
        {"wallet name camel case",
         with(Kind::profile, Type::sourceRecord,
              [](auto& e) { e.structuredPayload = std::map<std::string, std::string>{{"walletName", "x"}}; }),
         false},
        {"wallets key alone",
         with(Kind::profile, Type::sourceRecord,
              [](auto& e) { e.structuredPayload = std::map<std::string, std::string>{{"wallets", "x"}}; }),
         true},
        {"mail statement", with(Kind::mail, Type::userStatement, none), false},
        {"reminders", with(Kind::reminders, Type::userStatement, none), false},
        {"discord", with(Kind::discord, Type::userStatement, none), false},
        {"generated images", with(Kind::generatedImages, Type::userStatement, none), false},
        {"replay statement", with(Kind::relationshipReplay, Type::userStatement, none), false},
        {"replay reviewed", with(Kind::relationshipReplay, Type::reviewedInterpretation, none), true},
        {"replay confirmation", with(Kind::relationshipReplay, Type::userConfirmation, none), true},
        {"thread by the user", with(Kind::threads, Type::userStatement, [](auto& e) { e.userAuthored = true; }), true},
        {"thread with others' data",
         with(Kind::threads, Type::userStatement,
              [](auto& e) {
                  e.userAuthored = true;
                  e.containsThirdPartyData = true;
              }),
         false},
        {"thread not by the user", with(Kind::threads, Type::userStatement, none), false},
        {"contacts with others' data", with(Kind::contacts, Type::sourceRecord, [](auto& e) { e.containsThirdPartyData = true; }), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PersonalWorldModelPrivacyPolicy::permitsConsolidationEvidence(c.record), c.permitted) << c.name;
    }
}

TEST(ConsolidationPolicyTest, NewEvidenceIsWhatNoCheckpointListed) {
    PersonalWorldModel model = test::modelWith({evidence("e1"), evidence("e2"), evidence("e3")});
    EXPECT_EQ(PersonalWorldModelConsolidationPolicy::newEvidenceIDs(model), (std::set<std::string>{"e1", "e2", "e3"}));
    model.consolidationCheckpoint = PersonalWorldModelConsolidationCheckpoint{};
    model.consolidationCheckpoint->consideredEvidenceIDs = {"e1", "gone"};
    EXPECT_EQ(PersonalWorldModelConsolidationPolicy::newEvidenceIDs(model), (std::set<std::string>{"e2", "e3"}));
    model.consolidationCheckpoint->consideredEvidenceIDs = {"e1", "e2", "e3"};
    EXPECT_TRUE(PersonalWorldModelConsolidationPolicy::newEvidenceIDs(model).empty());
}

TEST(ConsolidationPolicyTest, IndependentSourcesAndAuthority) {
    const auto shared = [](const char* id) { return evidence(id, Type::sourceRecord, std::string("same")); };
    auto own = [](const char* id) {
        PersonalEvidence e = evidence(id);
        e.provenance.sourceRecordID.reset();
        return e;
    };
    EXPECT_EQ(Consolidator::independentSourceCount({}), 0u);
    EXPECT_EQ(Consolidator::independentSourceCount({shared("a"), shared("b"), shared("c")}), 1u);
    EXPECT_EQ(Consolidator::independentSourceCount({own("a"), own("b"), own("c")}), 3u);

    auto inference = [](const char* id, std::optional<std::string> ancestors) {
        PersonalEvidence e = evidence(id, Type::tolvaInference);
        if (ancestors) e.structuredPayload = std::map<std::string, std::string>{{"ancestorEvidenceIDs", *ancestors}};
        return e;
    };
    const PersonalEvidence statement = evidence("e1", Type::userStatement);
    struct Case {
        const char* name;
        std::vector<PersonalEvidence> cited;
        bool authority;
    };
    const Case cases[] = {
        {"only inferences", {inference("i1", std::nullopt), inference("i2", std::nullopt)}, false},
        {"statement and plain inference", {statement, inference("i1", std::nullopt)}, true},
        {"disjoint ancestors, one source", {statement, inference("i1", "e7, e8")}, false},
        {"disjoint ancestors, two sources", {statement, evidence("e2"), inference("i1", "e7, e8")}, true},
        {"overlapping ancestors", {statement, inference("i1", "e1,e9")}, true},
        {"blank pieces", {statement, inference("i1", ",,e1 ,  ,")}, true},
        {"blank pieces only disjoint", {statement, inference("i1", ",,e2 ,  ,")}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Consolidator::hasIndependentAuthority(c.cited), c.authority) << c.name;
}

TEST(ConsolidationPolicyTest, SensitiveTextsAndBroadClaims) {
    auto p = test::proposal("p", WorldModelMutationOperation::createBelief, {"e1"});
    EXPECT_FALSE(Consolidator::isSensitive(p));
    p.reason = "After the Breakup in May";
    EXPECT_TRUE(Consolidator::isSensitive(p));
    p.reason = "Talks about what matters to their";
    p.belief = test::beliefDraft("b");
    p.belief->predicate = "intent in planning";
    EXPECT_TRUE(Consolidator::isSensitive(p)) << "a keyword may span two texts";
    p.belief.reset();
    p.reason = "Seen across several sources";
    p.episode = WorldModelEpisodeDraft{"ep", "Identity work", "", test::kNow, std::nullopt, {}, {}, LifeEpisodeStatus::active};
    EXPECT_TRUE(Consolidator::isSensitive(p));

    const std::pair<const char*, bool> claims[] = {
        {"She is never late", true}, {"He is a planner", true}, {"Likes hiking", false},
        {"Nevertheless tired", true}, {"This is a habit", true}, {"ALWAYS early", true},
    };
    for (const auto& [claim, broad] : claims) EXPECT_EQ(Consolidator::isBroadIdentityClaim(claim), broad) << claim;
}

}  // namespace
}  // namespace velmora::worldmodel
