#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/chat_facet.h"
#include "app/chat/runtime_prompt.h"
#include "app/workspace/published.h"
#include "assistant/prompt_builder.h"

namespace velmora::app {

// What a private turn's prompt is assembled from, read on the main thread, so that the assembly (the
// documents, the prompt builder, the fitting into the window) runs on a worker. A send assembles it for
// its message; the engine preload for a few unlike messages, for the start every next turn shares.
struct ChatFacet::LocalTurnAssembly {
    // Shared, not copied: the thread grows with the user's history.
    PublishedList<records::ChatBubble> thread;
    std::size_t baseEnd = 0;   // the thread before this turn's user message
    std::optional<chat::LocalPlaygroundReplyLens> lens;
    LocalPromptHistoryCut historyCut;
    std::optional<inference::LocalModelDescriptor> activeModel;
    chat::LocalRuntimePromptModel promptModel;
    std::optional<std::string> recap;
    PublishedList<storage::LocalConversationSession> sessions;
    std::shared_ptr<const chat::PeopleContextSource> people;
    assistant::PersonalizationSnapshot snapshot;
    assistant::PersonalizationSettings settings;
    assistant::AssistantIdentitySettings identity;
    records::ConversationSource source = records::ConversationSource::privateTolva;
    std::shared_ptr<const ContextCache> cache;

    struct Turn {
        assistant::AssistantTurnContext context;
        chat::LocalRuntimePromptInput input;
        std::vector<inference::PrivateInferenceHistoryEntry> history;
    };
    // On a worker. imageDocuments: those the main thread found for the user's message.
    Turn assemble(const records::ChatBubble& user, const std::vector<vault::LocalDataVaultDocument>& imageDocuments) const;
};

}  // namespace velmora::app
