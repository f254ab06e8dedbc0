#include "app/chat/local_turn_assembly.h"

#include <QPointer>
#include <map>

#include "app/app_model.h"
#include "app/chat/context_cache.h"
#include "app/chat/turn_context.h"
#include "app/workspace/workspace_facet.h"

namespace velmora::app {

ChatFacet::LocalTurnAssembly::Turn ChatFacet::LocalTurnAssembly::assemble(
    const records::ChatBubble& user, const std::vector<vault::LocalDataVaultDocument>& imageDocuments) const {
    const std::string& content = user.text;
    const std::vector<records::ChatBubble> base(thread.begin(), thread.begin() + std::ptrdiff_t(baseEnd));
    const auto promptHistory = historyCut.applied(base);
    auto withUser = base;
    withUser.push_back(user);
    const auto contextHistory = historyCut.applied(withUser);
    chat::TurnContextSources sources;
    sources.imageDocuments = [&imageDocuments](std::string_view) { return imageDocuments; };
    sources.source = source;
    sources.memoryPolicy = identity.memoryPolicy;
    sources.vault = cache && cache->vault ? &*cache->vault : nullptr;
    sources.vaultIndex = cache ? cache->vaultIndex.get() : nullptr;
    sources.worldModel = cache ? cache->worldIndex.get() : nullptr;
    sources.people = people.get();
    sources.peopleIndex = cache ? cache->peopleIndex.get() : nullptr;
    sources.localSessions = &*sessions;
    sources.now = records::currentDate();
    const auto documents = chat::relevantVaultDocuments(content, contextHistory, activeModel, sources);
    Turn turn;
    turn.context = assistant::AssistantPromptBuilder::build({snapshot, settings, source, identity.resident,
                                                             identity.memoryPolicy, content, contextHistory, documents,
                                                             activeModel, false});
    turn.input = chat::localRuntimePromptInput(turn.context, promptHistory, lens, promptModel, recap);
    turn.history = chat::historyEntries(
        chat::fittedLocalRuntimeHistory(promptHistory, turn.input.systemPrompt, content, promptModel));
    return turn;
}

ChatFacet::LocalTurnAssembly ChatFacet::localTurnAssembly(const std::optional<chat::LocalPlaygroundReplyLens>& lens,
                                                          const assistant::PersonalizationSnapshot& snapshot) const {
    const auto s = state();
    LocalTurnAssembly assembly;
    assembly.thread = workspace_.privateState().messages;
    assembly.baseEnd = assembly.thread.size();
    assembly.lens = lens;
    assembly.historyCut = activeLocalPromptHistoryCut(lens);
    assembly.activeModel = s.modelReady() ? std::optional(s.activeDescriptor()) : std::nullopt;
    assembly.promptModel = {s.activeDescriptor(), s.localRuntimeSettings.contextWindowTokens, s.deviceCapability.memoryGB};
    assembly.recap = activeLocalSessionRecap(lens);
    assembly.sessions = workspace_.privateState().localSessions;
    assembly.people = people_;
    assembly.snapshot = snapshot;
    assembly.settings = s.personalizationSettings;
    assembly.identity = s.identity;
    assembly.source = s.selectedConversationSource;
    return assembly;
}

QCoro::Task<std::function<std::string()>> ChatFacet::nextLocalTurnPromptPrefix() {
    const auto s = state();
    if (!s.personalization) co_return {};
    QPointer<ChatFacet> self(this);
    // The lens the next send takes, left for it.
    const auto lens = s.activeReplyPath() == chat::VelmoraReplyPath::localTolva ? activeLens_ : std::nullopt;
    auto assembly = std::make_shared<LocalTurnAssembly>(localTurnAssembly(lens, *s.personalization));
    // The messages the shared start is found with; their image documents are read here, as a send reads them.
    std::map<std::string, std::vector<vault::LocalDataVaultDocument>, std::less<>> images;
    for (const auto content : chat::kSharedPromptProbeMessages) {
        images[std::string(content)] = recentImageDocuments ? recentImageDocuments(content)
                                                            : std::vector<vault::LocalDataVaultDocument>{};
    }
    auto cache = co_await contextCache();
    if (!self) co_return {};
    assembly->cache = std::move(cache);
    co_return [assembly, images = std::move(images)] {
        return chat::sharedLocalSystemPromptPrefix([&](std::string_view content) {
            records::ChatBubble user;
            user.id = "next-turn";
            user.role = records::BubbleRole::user;
            user.text = std::string(content);
            user.timestamp = records::iso8601Text(records::currentDate());
            return assembly->assemble(user, images.at(user.text)).input.systemPrompt;
        });
    };
}

}  // namespace velmora::app
