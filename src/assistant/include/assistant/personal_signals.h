#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/identity_settings.h"
#include "assistant/local_model_descriptor.h"
#include "assistant/personalization_settings.h"
#include "assistant/personalization_snapshot.h"
#include "assistant/shared_records.h"
#include "assistant/turn_planner.h"

namespace velmora::assistant {

enum class PersonalSignalKind {
    occupation, goals, trait, memory, connectedSource, lifeThread, recentSoloThread, chatGPTTopic,
    chatGPTCustomInstructions
};
std::string_view title(PersonalSignalKind kind);

// One short personal fact that may enter a turn's prompt.
struct PersonalSignalCandidate {
    std::string id;
    std::string title;
    std::string preview;
    MessageSourceDestination destination = MessageSourceDestination::profile;
    std::string promptLine;
    PersonalSignalKind kind = PersonalSignalKind::occupation;
    int basePriority = 0;
    std::set<std::string> keywords;
};

// How many signals and documents a turn uses and how long each prompt part may be.
struct AssistantPromptBudget {
    int signalLimit = 0;
    int vaultDocumentLimit = 0;
    int summaryLimit = 0;
    int recentContextLimit = 0;
    int signalLineLimit = 0;
    int vaultExcerptLimit = 0;
    std::optional<int> characterLimit;
    bool useCompactInstructions = false;
    bool operator==(const AssistantPromptBudget&) const = default;
};

namespace AssistantPromptBuilder {

// Only whether a model is present matters, not which.
AssistantPromptBudget promptBudget(const std::optional<LocalModelDescriptor>& activeModel, ConversationSource source,
                                   AssistantMemoryPolicy memoryPolicy, AssistantDepthProfile depthProfile);

// Lower-cased words of at least 3 characters that are not stop words.
std::set<std::string> keywords(std::string_view text);

std::vector<PersonalSignalCandidate> signalCandidates(const PersonalizationSnapshot& snapshot,
                                                      const PersonalizationSettings& settings,
                                                      ConversationSource source);

int intentScoreAdjustment(PersonalSignalKind kind, AssistantTurnIntent intent);

struct SignalSelection {
    const PersonalizationSnapshot& snapshot;
    const PersonalizationSettings& settings;
    ConversationSource source;
    AssistantMode mode;
    AssistantMemoryPolicy memoryPolicy;
    AssistantDepthProfile depthProfile;
    std::string_view content;
    std::string_view recentUserContext;
    AssistantTurnIntent intent;
    int signalLimit;
};

// Candidates ranked for the turn (stable: score, then base priority, then build order), cut to the limit.
std::vector<PersonalSignalCandidate> selectSignals(const SignalSelection& request);

}  // namespace AssistantPromptBuilder
}  // namespace velmora::assistant
