#include "app/chat/turn_context.h"

#include <algorithm>
#include <unordered_set>

#include "assistant/text.h"
#include "assistant/turn_planner.h"

namespace velmora::app::chat {

namespace {

using vault::LocalDataVaultDocument;

std::vector<LocalDataVaultDocument> retrieved(const TurnContextSources& sources,
                                              const assistant::AssistantRetrievalPlan& plan) {
    if (!sources.vault) return {};
    const vault::LocalDataVaultRetrievalRequest request{plan.queryVariants, plan.preferredSourceKinds,
                                                        plan.maxDocuments};
    const auto results = sources.vaultIndex ? sources.vaultIndex->retrieve(request, plan.maxDocuments)
                                            : sources.vault->retrieve(request, plan.maxDocuments);
    std::vector<LocalDataVaultDocument> documents;
    documents.reserve(results.size());
    for (const auto& result : results) documents.push_back(result.document);
    return documents;
}

}  // namespace

std::vector<LocalDataVaultDocument> relevantVaultDocuments(
    std::string_view content, const std::vector<records::ChatBubble>& history,
    const std::optional<inference::LocalModelDescriptor>& activeModel, const TurnContextSources& sources) {
    if (assistant::text::isBlank(content)) return {};
    const auto recent = assistant::AssistantTurnPlanner::recentUserContext(history);
    const auto plan =
        assistant::AssistantTurnPlanner::retrievalPlan(content, recent, sources.source, sources.memoryPolicy, activeModel);
    const int limitN = plan.maxDocuments;

    auto vaultDocuments = retrieved(sources, plan);
    if (!activeModel) {
        std::erase_if(vaultDocuments, [](const LocalDataVaultDocument& d) { return d.isLocalOnly(); });
    }

    std::vector<LocalDataVaultDocument> worldCards;
    std::vector<LocalDataVaultDocument> peopleDocuments;
    std::vector<LocalDataVaultDocument> imageDocuments;
    if (activeModel) {
        if (sources.worldModel) {
            const worldmodel::DisabledLocalSemanticRetriever retriever("Local semantic index not built");
            worldCards = worldmodel::PersonalWorldContextCompiler::compile(
                             *sources.worldModel, content, recent, worldmodel::worldContextPlan(plan),
                             sources.memoryPolicy, std::clamp(limitN, 1, 4), retriever, sources.now)
                             .documents;
        }
        if (sources.people) {
            static const std::vector<storage::LocalConversationSession> noSessions;
            peopleDocuments = sources.people->peopleDocuments(
                {content, recent, history, sources.localSessions ? *sources.localSessions : noSessions, sources.vault,
                 sources.peopleIndex});
        }
        if (sources.imageDocuments) imageDocuments = sources.imageDocuments(content);
    }

    const std::size_t limit = static_cast<std::size_t>(std::max(limitN, 0)) + imageDocuments.size() +
                              std::min<std::size_t>(peopleDocuments.size(), 4) + worldCards.size();
    std::vector<LocalDataVaultDocument> merged;
    std::unordered_set<std::string> seen;
    for (auto* list : {&worldCards, &peopleDocuments, &vaultDocuments, &imageDocuments}) {
        for (auto& document : *list) {
            if (seen.insert(document.id).second) merged.push_back(std::move(document));
        }
    }
    if (merged.size() > limit) merged.resize(limit);
    return merged;
}

}  // namespace velmora::app::chat
