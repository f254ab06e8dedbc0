#pragma once
#include <optional>
#include <string>
#include <vector>

#include "assistant/personal_signals.h"
#include "assistant/vault_document.h"

// Short user-facing digests of how a reply was prepared; labels and titles only.
namespace velmora::assistant::AssistantPromptBuilder {

struct DigestInput {
    AssistantResident resident;
    AssistantMode mode;
    AssistantDepthProfile depthProfile;
    AssistantMemoryPolicy memoryPolicy;
    ConversationSource source;
    AssistantTurnIntent intent;
    const std::vector<PersonalSignalCandidate>& selectedSignals;
    const std::vector<LocalDataVaultDocument>& vaultDocuments;
    const std::optional<LocalModelDescriptor>& activeModel;
};

std::string reasoningSummary(const DigestInput& input);
std::vector<std::string> reasoningHighlights(const DigestInput& input);
std::string thinkingSummary(const DigestInput& input);
std::vector<std::string> thinkingHighlights(const DigestInput& input);

}  // namespace velmora::assistant::AssistantPromptBuilder
