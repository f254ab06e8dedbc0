#include <gtest/gtest.h>

#include "platform/in_memory_keychain.h"
#include "reasoning_fixtures.h"
#include "storage/protected_local_key_provider.h"
#include "test_support/temp_folder.h"
#include "worldmodel/consolidation_scheduling.h"

namespace velmora::worldmodel {
namespace {

using test::evidence;
using Trigger = PersonalWorldModelConsolidationTrigger;
using Action = ConsolidationAnswerOutcome::Action;
namespace scheduling = consolidation_scheduling;

PersonalWorldModel modelWithNew(int newCount, std::optional<std::chrono::seconds> sinceLastRun) {
    // "old" is listed only where a checkpoint has already considered it.
    std::vector<PersonalEvidence> records;
    if (sinceLastRun || newCount == 0) records.push_back(evidence("old"));
    for (int i = 0; i < newCount; ++i) records.push_back(evidence("new" + std::to_string(i)));
    PersonalWorldModel model = test::modelWith(records);
    if (sinceLastRun) {
        model.consolidationCheckpoint = PersonalWorldModelConsolidationCheckpoint{};
        model.consolidationCheckpoint->consideredEvidenceIDs = {"old"};
        model.consolidationCheckpoint->lastConsolidatedAt = test::kNow - *sinceLastRun;
    } else if (newCount == 0) {
        model.consolidationCheckpoint = PersonalWorldModelConsolidationCheckpoint{};
        model.consolidationCheckpoint->consideredEvidenceIDs = {"old"};
    }
    return model;
}

WorldModelFacetState openState(const PersonalWorldModel* model) {
    return {[](bool) { return true; }, true, false, model, true};
}

TEST(ConsolidationSchedulingTest, GateAndSmallBatchRule) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        int newCount;
        std::optional<std::chrono::seconds> sinceLastRun;
        Trigger trigger;
        bool runs;
    };
    const Case cases[] = {
        {"two new, no checkpoint", 2, std::nullopt, Trigger::vaultRefresh, false},
        {"two new, six hours since", 2, 21600s, Trigger::vaultRefresh, true},
        {"two new, a second short", 2, 21599s, Trigger::substantialPrivateConversation, false},
        {"two new, a correction", 2, 1s, Trigger::userCorrection, true},
        {"two new, explicit", 1, std::nullopt, Trigger::explicitDevelopmentAction, true},
        {"three new", 3, std::nullopt, Trigger::vaultRefresh, true},
        {"nothing new", 0, std::nullopt, Trigger::userCorrection, false},
    };
    for (const auto& c : cases) {
        const auto model = modelWithNew(c.newCount, c.sinceLastRun);
        const auto ticket = consolidationGate(c.trigger, openState(&model), test::kNow);
        EXPECT_EQ(ticket.has_value(), c.runs) << c.name;
        if (ticket) {
            EXPECT_EQ(ticket->newEvidenceIDs.size(), static_cast<std::size_t>(c.newCount)) << c.name;
        }
    }

    const auto model = modelWithNew(3, std::nullopt);
    std::vector<std::pair<const char*, WorldModelFacetState>> closed;
    auto state = openState(&model);
    bool askedForUser = true;
    state.canStartBackgroundWork = [&](bool userRequested) {
        askedForUser = userRequested;
        return false;
    };
    closed.emplace_back("background work refused", state);
    closed.emplace_back("workspace locked", WorldModelFacetState{[](bool) { return true; }, false, false, &model, true});
    closed.emplace_back("private memory notice", WorldModelFacetState{[](bool) { return true; }, true, true, &model, true});
    closed.emplace_back("no model", WorldModelFacetState{[](bool) { return true; }, true, false, nullptr, true});
    closed.emplace_back("local model unavailable", WorldModelFacetState{[](bool) { return true; }, true, false, &model, false});
    for (const auto& [name, s] : closed) EXPECT_FALSE(consolidationGate(Trigger::vaultRefresh, s, test::kNow)) << name;
    EXPECT_FALSE(askedForUser) << "only the explicit action is user-requested";
}

TEST(ConsolidationSchedulingTest, BackgroundWorkGate) {
    struct Case {
        const char* name;
        std::function<void(BackgroundWorkState&)> change;
        bool userRequested;
        bool allowed;
    };
    const Case cases[] = {
        {"automatic allowed", [](auto&) {}, false, true},
        {"automatic off", [](auto& s) { s.allowsAutomaticBackgroundWork = false; }, false, false},
        {"automatic off, asked by the user", [](auto& s) { s.allowsAutomaticBackgroundWork = false; }, true, true},
        {"consolidating", [](auto& s) { s.isConsolidatingPersonalWorldModel = true; }, true, false},
        {"sending", [](auto& s) { s.isSendingMessage = true; }, false, false},
        {"blank draft", [](auto& s) { s.draft = " \n"; }, false, true},
        {"draft", [](auto& s) { s.draft = "hi"; }, false, false},
        {"under 4 GB", [](auto& s) { s.freeStorageBytes = 3.9e9; }, false, false},
        {"unknown storage", [](auto& s) { s.freeStorageBytes = std::nan(""); }, false, false},
        {"serious heat", [](auto& s) { s.thermalState = BackgroundWorkState::ThermalState::serious; }, false, false},
        {"fair heat", [](auto& s) { s.thermalState = BackgroundWorkState::ThermalState::fair; }, false, true},
        {"low power", [](auto& s) { s.lowPowerMode = true; }, false, false},
    };
    for (const auto& c : cases) {
        BackgroundWorkState state;
        state.allowsAutomaticBackgroundWork = true;
        state.freeStorageBytes = 4e9;
        c.change(state);
        EXPECT_EQ(canStartBackgroundWork(state, c.userRequested), c.allowed) << c.name;
    }
}

TEST(ConsolidationSchedulingTest, AnswerBecomesSaveKeepOrDrop) {
    const auto snapshot = modelWithNew(3, std::nullopt);
    const auto ticket = *consolidationGate(Trigger::vaultRefresh, openState(&snapshot), test::kNow);
    auto applied = test::proposal("p1", WorldModelMutationOperation::createBelief, {"new0", "new1"});
    applied.belief = test::beliefDraft("b-new");
    auto parked = applied;
    parked.id = "p2";
    parked.belief->id = "b-parked";
    parked.requiresUserConfirmation = true;
    const auto rejected = test::proposal("p3", WorldModelMutationOperation::createBelief, {"old"});

    // A correction made while the model answered is kept.
    PersonalWorldModel current = snapshot;
    current.beliefs.push_back(test::belief("b-user"));
    auto outcome = consolidationAnswer(ticket, {applied}, false, openState(&current), "gemma", test::kNow);
    ASSERT_EQ(outcome.action, Action::save);
    EXPECT_EQ(outcome.message, std::string(scheduling::kAppliedMessage));
    EXPECT_EQ(outcome.result->model.beliefs.front().id, "b-user");
    EXPECT_EQ(outcome.result->model.consolidationCheckpoint->consideredEvidenceIDs,
              (std::vector<std::string>{"new0", "new1", "new2"}));

    outcome = consolidationAnswer(ticket, {parked}, false, openState(&current), "gemma", test::kNow);
    EXPECT_EQ(outcome.message, std::string(scheduling::kParkedMessage));
    outcome = consolidationAnswer(ticket, {rejected}, false, openState(&current), "gemma", test::kNow);
    EXPECT_EQ(outcome.action, Action::save) << "the checkpoint changed";
    EXPECT_EQ(outcome.message, std::nullopt);

    PersonalWorldModel other = snapshot;
    other.ownerKey = "someone-else";
    EXPECT_EQ(consolidationAnswer(ticket, {applied}, false, openState(&other), "gemma", test::kNow).action, Action::dropSilently);
    EXPECT_EQ(consolidationAnswer(ticket, {applied}, true, openState(&current), "gemma", test::kNow).action, Action::dropSilently);
    EXPECT_EQ(consolidationAnswer(ticket, {applied}, false, openState(nullptr), "gemma", test::kNow).action, Action::dropSilently);

    const auto settled = outcome.result->model;
    const auto again = consolidationAnswer(ticket, {}, false, openState(&settled), "gemma", test::kNow);
    EXPECT_EQ(again.action, Action::keepModel);
}

TEST(ConsolidationSchedulingTest, CorrectionsAndMessages) {
    PersonalWorldModel model = test::modelWith({evidence("s1")});
    model.beliefs = {test::belief("b1"), test::belief("b2")};
    model.beliefs[1].supersedesBeliefID = "b1";
    model.episodes = {test::episode("ep1"), test::episode("ep2")};
    model.episodes[0].beliefIDs = {"b1", "b2"};
    model.episodes[1].beliefIDs = {"b1"};

    const auto forgotten = forgettingBeliefInterpretation(model, "b1", test::kNow);
    ASSERT_EQ(forgotten.beliefs.size(), 1u);
    EXPECT_EQ(forgotten.beliefs[0].supersedesBeliefID, "b1") << "links of other beliefs stay";
    EXPECT_EQ(forgotten.episodes[0].beliefIDs, (std::vector<std::string>{"b2"}));
    EXPECT_TRUE(forgotten.episodes[1].beliefIDs.empty());
    EXPECT_EQ(forgotten.updatedAt, test::kNow);
    EXPECT_EQ(forgettingBeliefInterpretation(model, "b-none", test::kNow), model);

    EXPECT_EQ(withBeliefVerdict(model, PersonalBeliefUserVerdict::accurate, "b1", test::kNow).beliefs[0].status,
              PersonalBeliefStatus::userConfirmed);
    EXPECT_EQ(withBeliefMarkedOutdated(model, "b2", test::kNow).beliefs[1].status, PersonalBeliefStatus::outdated);
    EXPECT_EQ(reviewOutcomeMessage(PersonalBeliefUserVerdict::accurate), "Tolva kept that read with your confirmation.");
    EXPECT_EQ(reviewOutcomeMessage(PersonalBeliefUserVerdict::unsure), "Tolva updated that read with your correction.");
}

TEST(ConsolidationSchedulingTest, RefreshSavesOnlyAChangedModel) {
    velmora::test::TempFolder dir;
    auto keychain = std::make_shared<platform::InMemoryKeychain>();
    const PersonalWorldModelStore store(dir.path(),
                                        std::make_shared<storage::KeychainProtectedLocalKeyProvider>(keychain));
    int merges = 0;
    const auto unchanged = [&](const PersonalWorldModel& base) {
        ++merges;
        return base;
    };
    const auto fresh = refreshPersonalWorldModel(store, "owner", unchanged, test::kNow);
    EXPECT_EQ(fresh, PersonalWorldModel::empty("owner", test::kNow));
    EXPECT_FALSE(store.load("owner")) << "an unchanged new model is published, not written";

    const auto withEvidence = [](const PersonalWorldModel& base) {
        PersonalWorldModel merged = base;
        merged.evidence.push_back(evidence("e1"));
        return merged;
    };
    const auto merged = refreshPersonalWorldModel(store, "owner", withEvidence, test::kNow);
    EXPECT_EQ(store.load("owner"), merged);
    EXPECT_EQ(merges, 1);
}

}  // namespace
}  // namespace velmora::worldmodel
