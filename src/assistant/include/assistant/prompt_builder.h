#pragma once
#include <optional>
#include <string>
#include <vector>

#include "assistant/context_pack.h"
#include "assistant/local_prompt.h"
#include "assistant/personal_signals.h"
#include "assistant/prompt_text.h"
#include "assistant/turn_digests.h"

namespace velmora::assistant {

// Everything one reply needs, built without any model call.
struct AssistantTurnContext {
    std::string promptContext;
    std::string localSystemPrompt;
    std::optional<std::string> localTurnContext;
    LocalPromptEvidence localEvidence;
    std::vector<MessageSourceLink> linkedSources;
    std::string reasoningSummary;
    std::vector<std::string> reasoningHighlights;
    std::string thinkingSummary;
    std::vector<std::string> thinkingHighlights;
    LocalContextPack contextPack;
    AssistantMode appliedMode = AssistantMode::companion;
    AssistantDepthProfile appliedDepthProfile = AssistantDepthProfile::quick;
};

namespace AssistantPromptBuilder {

struct TurnRequest {
    const PersonalizationSnapshot& snapshot;
    const PersonalizationSettings& settings;
    ConversationSource source;
    AssistantResident resident;
    AssistantMemoryPolicy memoryPolicy;
    std::string_view content;
    const std::vector<ChatBubble>& history;
    // Most relevant first; world-model cards, when compiled, stand at the front.
    const std::vector<LocalDataVaultDocument>& vaultDocuments;
    const std::optional<LocalModelDescriptor>& activeModel;  // none on the server path
    bool isRemoteReply;
};

// Plans the turn, ranks the signals within the budget and writes every prompt text.
AssistantTurnContext build(const TurnRequest& request);

}  // namespace AssistantPromptBuilder
}  // namespace velmora::assistant
