#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/personal_signals.h"
#include "assistant/vault_document.h"

// The on-device model's standing system prompt and the per-turn context.
namespace velmora::assistant::AssistantPromptBuilder {

std::string makeLocalSystemPrompt(const PersonalizationSnapshot& snapshot, const PersonalizationSettings& settings,
                                  ConversationSource source, AssistantResident resident,
                                  AssistantMemoryPolicy memoryPolicy,
                                  const std::optional<LocalModelDescriptor>& activeModel, bool useCompactInstructions);

// None means no limit.
std::optional<int> localTurnContextLimit(const std::optional<LocalModelDescriptor>& activeModel,
                                         const AssistantPromptBudget& budget);

struct LocalTurnContextRequest {
    const PersonalizationSnapshot& snapshot;
    ConversationSource source;
    AssistantMode mode;
    AssistantMemoryPolicy memoryPolicy;
    AssistantDepthProfile depthProfile;
    AssistantTurnIntent intent;
    const std::vector<PersonalSignalCandidate>& selectedSignals;
    std::string_view content;
    std::string_view recentUserContext;  // already cut by the pipeline
    const std::vector<LocalDataVaultDocument>& vaultDocuments;
    const std::optional<LocalModelDescriptor>& activeModel;
    std::optional<int> characterLimit;
};

// None when the bounded, trimmed text is empty.
std::optional<std::string> makeLocalTurnContext(const LocalTurnContextRequest& request);

// Saved people documents are user-confirmed; the address book's "People" source is not.
bool isConfirmedPeopleDocument(const LocalDataVaultDocument& document);

}  // namespace velmora::assistant::AssistantPromptBuilder
