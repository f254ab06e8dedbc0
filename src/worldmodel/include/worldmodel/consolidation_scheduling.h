#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "worldmodel/consolidation_decision.h"
#include "worldmodel/personal_world_model_store.h"

// The controller's world-model steps as plain functions: when a consolidation may run, what a
// run's answer turns into, the user's belief corrections and the sentences shown for each.
// The controller owns the task, the debounce, the published state and the threads.
namespace velmora::worldmodel {

enum class PersonalWorldModelConsolidationTrigger {
    vaultRefresh,                    // vault synchronised, a source added or replaced, an export imported
    substantialPrivateConversation,  // the active private conversation was saved
    userCorrection,                  // a verdict, an outdated mark or a forgotten interpretation
    explicitDevelopmentAction,       // issued by no operation of the app
};

bool isUserRequested(PersonalWorldModelConsolidationTrigger trigger);
bool isExemptFromSmallBatchRule(PersonalWorldModelConsolidationTrigger trigger);

namespace consolidation_scheduling {
inline constexpr std::uint64_t kDebounceNanoseconds = 1'500'000'000;
inline constexpr std::chrono::seconds kSmallBatchSpacing{21600};
inline constexpr std::string_view kConversationID = "world-model-consolidation";

inline constexpr std::string_view kAppliedMessage =
    "Tolva quietly connected a few new pieces. You can review them below.";
inline constexpr std::string_view kParkedMessage =
    "Tolva noticed something that needs your read before it becomes part of the picture.";
inline constexpr std::string_view kPausedMessage =
    "Tolva's private reflection paused. It will try again when the on-device model is ready.";
inline constexpr std::string_view kReviewKeptMessage = "Tolva kept that read with your confirmation.";
inline constexpr std::string_view kReviewCorrectedMessage = "Tolva updated that read with your correction.";
// Shown (notice and alert) when private data failed to decrypt or save.
inline constexpr std::string_view kPrivateMemoryAccessNotice =
    "Part of Tolva's private memory could not be unlocked, so replies are using reduced context. The unreadable "
    "private data was left untouched.";
}  // namespace consolidation_scheduling

// What the background-work gate reads of the controller.
struct BackgroundWorkState {
    enum class ThermalState { nominal, fair, serious, critical };
    bool allowsAutomaticBackgroundWork = false;
    bool isSendingMessage = false;
    bool isBenchmarkingLocalModel = false;
    bool isGeneratingLocalImage = false;
    bool isImportingLocalPhotos = false;
    bool isImportingLocalChatGPTData = false;
    bool isImportingLocalDiscordData = false;
    bool isConsolidatingPersonalWorldModel = false;
    std::string draft;
    double freeStorageBytes = 0;
    ThermalState thermalState = ThermalState::nominal;
    bool lowPowerMode = false;
};

// True only when the work is wanted (asked by the user or automatic work allowed), nothing else
// busy runs, the composer is empty, at least 4 GB are free, the machine is cool and not saving power.
bool canStartBackgroundWork(const BackgroundWorkState& state, bool userRequested);

// The controller's state that decides whether consolidation may run.
struct WorldModelFacetState {
    std::function<bool(bool userRequested)> canStartBackgroundWork;
    bool privateWorkspaceLoadAllowed = false;
    bool hasPrivateMemoryNotice = false;
    const PersonalWorldModel* personalWorldModel = nullptr;
    bool localModelAvailable = false;
};

// A run that passed the gate: the model as it was and its new evidence.
struct ConsolidationRunTicket {
    PersonalWorldModelConsolidationTrigger trigger;
    PersonalWorldModel snapshot;
    std::set<std::string> newEvidenceIDs;
};

// Checked when scheduling and again when the run starts; nullopt when any condition fails
// (including no new evidence, and a small batch too soon after the last run).
std::optional<ConsolidationRunTicket> consolidationGate(PersonalWorldModelConsolidationTrigger trigger,
                                                        const WorldModelFacetState& state, Date now);

// What the controller does with the model's answer.
struct ConsolidationAnswerOutcome {
    enum class Action {
        dropSilently,  // cancelled, workspace locked, notice present, model gone or another owner's
        keepModel,     // the run changed nothing: no save, message unchanged
        save,          // save `result.model`; on success publish it and show `message`
    };
    Action action = Action::dropSilently;
    std::optional<PersonalWorldModelConsolidationResult> result;
    std::optional<std::string> message;  // for save: the outcome sentence, none clears it
};

// Consolidates the proposals into the model that is current now (corrections made while the
// model answered survive); only an owner change discards the answer.
ConsolidationAnswerOutcome consolidationAnswer(const ConsolidationRunTicket& ticket,
                                               const std::vector<WorldModelMutationProposal>& proposals,
                                               bool cancelled, const WorldModelFacetState& current,
                                               std::string_view modelVersion, Date now);

// The two halves of consolidationAnswer. Whether the answer is still wanted: not cancelled, the
// workspace open without a private-memory notice, and the same owner's model published.
bool consolidationAnswerApplies(const ConsolidationRunTicket& ticket, bool cancelled,
                                const WorldModelFacetState& current);
// The answer consolidated into the given model (the latest one when it is applied); nullopt when
// it changes nothing, and then nothing is saved.
std::optional<PersonalWorldModelConsolidationResult> consolidatedAnswer(
    const ConsolidationRunTicket& ticket, const std::vector<WorldModelMutationProposal>& proposals,
    const PersonalWorldModel& latest, std::string_view modelVersion, Date now);

// The sentence after a saved run: applied, else parked, else none.
std::optional<std::string> consolidationOutcomeMessage(const PersonalWorldModelConsolidationResult& result);
// The sentence after a saved review.
std::string reviewOutcomeMessage(PersonalBeliefUserVerdict verdict);

// The user's corrections, applied to a copy; the controller saves it, publishes it on success
// and schedules a userCorrection run in every case.
PersonalWorldModel withBeliefVerdict(PersonalWorldModel model, PersonalBeliefUserVerdict verdict,
                                     std::string_view beliefID, Date now);
PersonalWorldModel withBeliefMarkedOutdated(PersonalWorldModel model, std::string_view beliefID, Date now);
// Removes the belief and its mentions in episodes; evidence, events, relations, other beliefs
// and parked proposals stay. An unknown identifier changes nothing.
PersonalWorldModel forgettingBeliefInterpretation(PersonalWorldModel model, std::string_view beliefID, Date now);

// Rebuilds the owner's model from the stored one (a new one when none is stored) with `merge`,
// saving only when it changed. Returns the model to publish; throws the store's errors, and
// then nothing is to be published.
PersonalWorldModel refreshPersonalWorldModel(const PersonalWorldModelStore& store, const std::string& ownerKey,
                                             const std::function<PersonalWorldModel(const PersonalWorldModel&)>& merge,
                                             Date now);

}  // namespace velmora::worldmodel
