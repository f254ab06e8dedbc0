#pragma once
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/chat/people_context.h"
#include "inference/local_model_descriptor.h"
#include "records/assistant_settings.h"
#include "records/chat_message.h"
#include "records/dates.h"
#include "storage/local_conversation_session.h"
#include "vault/local_data_vault_search.h"
#include "worldmodel/world_context_compiler.h"

// Gathers the documents that ground one reply: world-model cards, people documents, vault
// retrieval and generated-image documents, in that order, each id once, cut to the plan's limit.
namespace velmora::app::chat {

struct TurnContextSources {
    records::ConversationSource source = records::ConversationSource::privateTolva;
    records::AssistantMemoryPolicy memoryPolicy = records::AssistantMemoryPolicy::steady;
    const vault::LocalDataVault* vault = nullptr;
    // An index of that vault, when the caller keeps one; retrieval builds its own otherwise.
    const vault::LocalDataVaultSearchIndex* vaultIndex = nullptr;
    const worldmodel::PersonalWorldContextIndex* worldModel = nullptr;
    const PeopleContextSource* people = nullptr;
    // The vault's people index, when the caller keeps one; the people source builds its own otherwise.
    const relationships::PeopleVaultIndex* peopleIndex = nullptr;
    const std::vector<storage::LocalConversationSession>* localSessions = nullptr;
    std::function<std::vector<vault::LocalDataVaultDocument>(std::string_view content)> imageDocuments;
    records::Date now{};
};

// activeModel none (the server lane) keeps only retrieved vault documents that may leave the device.
std::vector<vault::LocalDataVaultDocument> relevantVaultDocuments(
    std::string_view content, const std::vector<records::ChatBubble>& history,
    const std::optional<inference::LocalModelDescriptor>& activeModel, const TurnContextSources& sources);

}  // namespace velmora::app::chat
