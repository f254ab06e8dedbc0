#include <algorithm>

#include "app/app_model.h"
#include "app/chat/chat_facet.h"
#include "app/chat/chat_room_status.h"
#include "app/json_variant.h"
#include "app/workspace/workspace_facet.h"
#include "assistant/turn_planner.h"
#include "vault/local_data_vault_coding.h"

// The context rail's and the composer's values, derived from the chat state on each read.
namespace velmora::app {

QVariant ChatFacet::activeLocalReplyLensState() const {
    if (viewState().activeReplyPath() != chat::VelmoraReplyPath::localTolva) return {};
    return model_.activeLocalReplyLens();
}

QVariant ChatFacet::activeLocalPlaygroundStarterDraftState() const {
    if (viewState().activeReplyPath() != chat::VelmoraReplyPath::localTolva) return {};
    return model_.activeLocalPlaygroundStarter();
}

bool ChatFacet::hasSoloThread() const { return workspace_.soloThreadId.has_value(); }

bool ChatFacet::hasLocalChatGPTUpload() const {
    const auto& vault = workspace_.privateState().localDataVault;
    return vault && std::any_of(vault->sources.begin(), vault->sources.end(), [](const auto& source) {
               return source.kind == vault::LocalDataVaultSourceKind::localChatGPT;
           });
}

QVariant ChatFacet::localTolvaReadSource() const {
    const auto& vault = workspace_.privateState().localDataVault;
    const auto* read = vault ? vault->tolvaReadBackup() : nullptr;
    return read ? toVariant(vault::encodeJSON(*read)) : QVariant();
}

const assistant::RetrievalStrategySummary& ChatFacet::retrievalSummary() const {
    if (!retrievalSummary_) {
        const auto& s = viewState();
        std::optional<inference::LocalModelDescriptor> model;
        if (s.modelReady()) model = s.activeDescriptor();
        retrievalSummary_ = assistant::AssistantTurnPlanner::retrievalStrategySummary(s.selectedConversationSource,
                                                                                      s.identity.memoryPolicy, model);
    }
    return *retrievalSummary_;
}

QString ChatFacet::localRetrievalSummary() const { return toQString(retrievalSummary().summary); }

QStringList ChatFacet::localRetrievalHighlights() const { return toQStringList(retrievalSummary().highlights); }

QStringList ChatFacet::activeSignals(const QString& source) const {
    return toQStringList(
        chat::activeSignals(viewState(), records::conversationSourceFromLenientText(source.toStdString())));
}

QStringList ChatFacet::velmoraSignals() const {
    return toQStringList(chat::activeSignals(viewState(), records::ConversationSource::velmora));
}

}  // namespace velmora::app
