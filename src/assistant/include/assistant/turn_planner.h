#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/identity_settings.h"
#include "assistant/local_model_descriptor.h"
#include "assistant/shared_records.h"
#include "assistant/vault_document.h"

namespace velmora::assistant {

enum class AssistantTurnIntent { attunedChat, advice, planning, reflection, relationship, creative, survival };
enum class AssistantDepthProfile { quick, balanced, deep };

std::string_view rawValue(AssistantTurnIntent intent);
std::string_view rawValue(AssistantDepthProfile depth);
std::string_view title(AssistantTurnIntent intent);
std::string_view title(AssistantDepthProfile depth);
const std::vector<std::string>& instructions(AssistantTurnIntent intent);
const std::vector<std::string>& promptInstructions(AssistantDepthProfile depth);

struct AssistantRetrievalPlan {
    AssistantTurnIntent intent = AssistantTurnIntent::attunedChat;
    AssistantDepthProfile depthProfile = AssistantDepthProfile::quick;
    std::vector<std::string> queryVariants;
    std::vector<LocalDataVaultSourceKind> preferredSourceKinds;
    int maxDocuments = 0;
    bool allowBroadFallback = false;
    std::string summary;
    std::vector<std::string> highlights;
    bool operator==(const AssistantRetrievalPlan&) const = default;
};

struct RetrievalStrategySummary {
    std::string summary;
    std::vector<std::string> highlights;
};

// Classifies a turn and plans its retrieval without any model call. Pure functions.
namespace AssistantTurnPlanner {

// The user's two newest messages, newest first, each cut to 120 characters, joined with " | ".
std::string recentUserContext(const std::vector<ChatBubble>& history);

AssistantTurnIntent detectIntent(std::string_view content, std::string_view recentUserContext);

AssistantDepthProfile recommendedDepthProfile(AssistantTurnIntent intent, ConversationSource source,
                                              std::string_view content, std::string_view recentUserContext,
                                              AssistantMemoryPolicy memoryPolicy);

std::vector<LocalDataVaultSourceKind> preferredSourceKinds(AssistantTurnIntent intent, ConversationSource source);

std::vector<std::string> expandedQueryVariants(std::string_view content, std::string_view recentUserContext,
                                               AssistantTurnIntent intent, ConversationSource source);

// The model is accepted for the callers' convenience; the plan does not depend on it.
AssistantRetrievalPlan retrievalPlan(std::string_view content, std::string_view recentUserContext,
                                     ConversationSource source, AssistantMemoryPolicy memoryPolicy,
                                     const std::optional<LocalModelDescriptor>& activeModel = std::nullopt);

AssistantMode recommendedMode(AssistantTurnIntent intent, ConversationSource source);

RetrievalStrategySummary retrievalStrategySummary(ConversationSource source, AssistantMemoryPolicy memoryPolicy,
                                                  const std::optional<LocalModelDescriptor>& activeModel = std::nullopt);

}  // namespace AssistantTurnPlanner
}  // namespace velmora::assistant
