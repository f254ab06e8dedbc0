// Local conversations: saving the one on screen, choosing one after start-up or a lane
// change, switching lanes and sessions, deleting, and the thread memory's forget point.
#include "assistant/prompt_builder.h"
#include "assistant/text.h"
#include "app/chat/runtime_prompt.h"
#include "app/app_model.h"
#include "app/models/models_facet.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/chat/chat_room_status.h"
#include "app/chat/session_recap.h"
#include "app/json_variant.h"
#include "app/workspace/workspace_facet.h"
#include "assistant/text.h"
#include "app/workspace/world_model_consolidation.h"
#include "worldmodel/personal_world_model_adapter.h"

namespace velmora::app {

namespace chat_detail {
std::string newID();
}  // namespace chat_detail

namespace {

using records::BubbleRole;
using records::ConversationSource;

// Local sessions live on the private lane: the store relabels the older lanes' sessions as
// private on every load, so a session kept under another lane would vanish from that lane
// after a restart. The velmora lane's local path shows the same sessions.
constexpr ConversationSource kSessionLane = ConversationSource::privateTolva;

bool isLocalLane(ConversationSource) { return true; }

}  // namespace

std::vector<std::string> ChatFacet::sessionOwnerKeys() const { return workspace_.sessionOwnerKeys(); }

void ChatFacet::reportStoreFailure(const std::exception& error) { model_.setErrorMessage(QString::fromUtf8(error.what())); }

void ChatFacet::persistActiveLocalSessionSelection(const std::optional<std::string>& id) {
    const auto keys = sessionOwnerKeys();
    if (keys.empty()) return;
    try {
        services_.localConversationStore->saveActiveSelection({id}, keys.front(), state().selectedConversationSource);
    } catch (const std::exception& error) {
        reportStoreFailure(error);
    }
}

void ChatFacet::saveActiveLocalSessionIfNeeded() {
    const auto s = state();
    const auto keys = sessionOwnerKeys();
    if (!s.modelReady() || s.activeReplyPath() != chat::VelmoraReplyPath::localTolva || keys.empty()) return;
    const auto& messages = messagesValue();
    const auto firstUser = std::find_if(messages.begin(), messages.end(),
                                        [](const auto& b) { return b.role == BubbleRole::user; });
    if (firstUser == messages.end()) return;
    std::vector<records::ChatBubble> kept;
    for (const auto& bubble : messages) {
        // The empty bubble of a reply still being written is never stored.
        if (bubble.role == BubbleRole::assistant && assistant::text::isBlank(bubble.text)) continue;
        kept.push_back(bubble);
    }
    auto id = model_.activeLocalSessionID().toStdString();
    if (id.empty()) id = chat_detail::newID();
    const auto& sessions = localSessionsValue();
    const auto existing = std::find_if(sessions.begin(), sessions.end(), [&](const auto& x) { return x.id == id; });
    const bool found = existing != sessions.end();
    const auto now = records::currentDate();

    storage::LocalConversationSession session;
    session.id = id;
    session.title = chat::sessionTitle(firstUser->text);
    session.source = kSessionLane;
    session.modelID = s.activeDescriptor().id;
    session.modelDisplayName = s.activeDescriptor().displayName;
    session.resident = s.identity.resident;
    session.mode = s.identity.mode;
    session.memoryPolicy = s.identity.memoryPolicy;
    const auto recapInput = found ? existing->messagesAfterLocalRecapAnchor(kept) : kept;
    session.localRecap = chat::makeLocalConversationRecap(recapInput, found ? existing->localRecap : std::nullopt);
    session.localRecapAnchorMessageID = found ? existing->localRecapAnchorMessageID : std::nullopt;
    session.createdAt = found ? existing->createdAt : now;
    session.updatedAt = now;
    session.messages = std::move(kept);

    const auto& primary = keys.front();
    std::vector<storage::LocalConversationSession> reloaded;
    try {
        services_.localConversationStore->save(session, primary);
        services_.localConversationStore->saveActiveSelection({id}, primary, s.selectedConversationSource);
        reloaded = services_.localConversationStore->loadSessions(primary);
    } catch (const std::exception& error) {
        reportStoreFailure(error);
        return;
    }
    chat::sortSessionsNewestFirst(reloaded);
    workspace_.publishLocalSessions(std::move(reloaded));
    model_.setActiveLocalSessionID(toQString(id));
    if (model_.phase() == AppModel::Phase::signedIn) refreshWorldModelAfterSave(primary);
}

void ChatFacet::restoreLatestLocalSessionIfAvailable() {
    const auto s = state();
    const auto keys = sessionOwnerKeys();
    if (!model_.activeLocalSessionID().isEmpty() || s.activeReplyPath() != chat::VelmoraReplyPath::localTolva ||
        keys.empty()) {
        return;
    }
    const auto lane = s.selectedConversationSource;
    const auto& sessions = localSessionsValue();
    const auto onLane = [&](const storage::LocalConversationSession& x) {
        return x.source == lane || (isLocalLane(lane) && x.source == kSessionLane);
    };
    for (const auto& key : keys) {
        std::optional<storage::LocalConversationActiveSelection> selection;
        try {
            selection = services_.localConversationStore->loadActiveSelection(key, lane);
        } catch (const std::exception& error) {
            reportStoreFailure(error);
            return;
        }
        if (!selection || !selection->sessionID) continue;
        const auto it = std::find_if(sessions.begin(), sessions.end(),
                                     [&](const auto& x) { return x.id == *selection->sessionID && onLane(x); });
        if (it == sessions.end()) continue;
        model_.setActiveLocalSessionID(toQString(it->id));
        if (key != keys.front()) persistActiveLocalSessionSelection(it->id);
        return;
    }
    const auto newest = std::find_if(sessions.begin(), sessions.end(), onLane);
    if (newest != sessions.end()) {
        model_.setActiveLocalSessionID(toQString(newest->id));
        persistActiveLocalSessionSelection(newest->id);
    } else {
        persistActiveLocalSessionSelection(std::nullopt);
    }
}

void ChatFacet::reconcileVelmoraReplyPath() {
    model_.setSelectedVelmoraReplyPath(state().selectedConversationSource == ConversationSource::velmora
                                           ? AppModel::VelmoraReplyPath::velmoraTolva
                                           : AppModel::VelmoraReplyPath::localTolva);
}

std::vector<records::ChatBubble> ChatFacet::makeFreshLocalMessages(const assistant::PersonalizationSnapshot& snapshot) const {
    return {chat::makeFreshLocalMessage(state(), snapshot, chat_detail::newID)};
}

std::vector<records::ChatBubble> ChatFacet::currentMessages(const assistant::PersonalizationSnapshot& snapshot) const {
    const auto s = state();
    if (s.activeReplyPath() == chat::VelmoraReplyPath::velmoraTolva) {
        return chat::remoteVelmoraMessages(snapshot, chat_detail::newID);
    }
    const auto id = model_.activeLocalSessionID().toStdString();
    for (const auto& session : localSessionsValue()) {
        if (session.id == id && !session.messages.empty()) return session.messages;
    }
    return makeFreshLocalMessages(snapshot);
}

QCoro::Task<> ChatFacet::startPrivateTolvaThread() {
    setLane(ConversationSource::privateTolva, chat::VelmoraReplyPath::localTolva);
    model_.setActiveLocalSessionID(QString());
    persistActiveLocalSessionSelection(std::nullopt);
    clearTransientReplyState();
    refreshLabels();
    const auto& snapshot = workspace_.privateState().personalization;
    publishMessages(snapshot ? makeFreshLocalMessages(*snapshot) : std::vector<records::ChatBubble>{});
    co_await abandonConnection();
}

void ChatFacet::openLocalThread(const QString& sourceName) {
    const auto source = records::conversationSourceFromLenientText(sourceName.toStdString());
    setLane(source, chat::VelmoraReplyPath::localTolva);
    clearTransientReplyState();
    refreshLabels();
    const auto id = model_.activeLocalSessionID().toStdString();
    const auto& sessions = localSessionsValue();
    const bool stays = std::any_of(sessions.begin(), sessions.end(), [&](const auto& x) {
        return x.id == id && (x.source == source || x.source == kSessionLane);
    });
    if (!stays) {
        model_.setActiveLocalSessionID(QString());
        restoreLatestLocalSessionIfAvailable();
    }
    const auto& snapshot = workspace_.privateState().personalization;
    publishMessages(snapshot ? currentMessages(*snapshot) : std::vector<records::ChatBubble>{});
}

void ChatFacet::selectVelmoraTolvaThread() {
    if (model_.phase() != AppModel::Phase::signedIn) {
        workspace_.requestVelmoraConnection();
        return;
    }
    setLane(ConversationSource::velmora, chat::VelmoraReplyPath::velmoraTolva);
    setActiveLens(std::nullopt);
    model_.setActiveLocalSessionID(QString());
    persistActiveLocalSessionSelection(std::nullopt);
    clearTransientReplyState();
    refreshLabels();
    if (const auto& snapshot = workspace_.privateState().personalization) publishMessages(currentMessages(*snapshot));
}

void ChatFacet::selectLocalSession(const QString& sessionID) {
    const auto& sessions = localSessionsValue();
    const auto it = std::find_if(sessions.begin(), sessions.end(),
                                 [&](const auto& x) { return x.id == sessionID.toStdString(); });
    if (it == sessions.end()) return;
    const auto session = *it;
    setLane(ConversationSource::privateTolva, chat::VelmoraReplyPath::localTolva);
    model_.setActiveLocalSessionID(toQString(session.id));
    persistActiveLocalSessionSelection(session.id);
    clearTransientReplyState();

    auto identity = state().identity;
    if (session.resident) identity.resident = *session.resident;
    if (session.mode) identity.mode = *session.mode;
    if (session.memoryPolicy) identity.memoryPolicy = *session.memoryPolicy;
    model_.setAssistantIdentitySettings(toVariant(assistant::toJson(identity)).toMap());
    services_.assistantIdentitySettingsStore->save(identity);

    auto descriptors = inference::LocalModelDescriptor::catalog();
    const auto& custom = services_.localModelStore->customDescriptors();
    descriptors.insert(descriptors.end(), custom.begin(), custom.end());
    for (const auto& descriptor : descriptors) {
        if (descriptor.id != session.modelID) continue;
        if (services_.localModelStore->installedModelURL(descriptor)) {
            services_.defaults->set(inference::LocalModelStore::activeModelIDKey(), descriptor.id);
            // The session's model brings its own context window and preset.
            model_.models()->loadRuntimeSettings(descriptor);
            model_.models()->refreshLocalModelStatus();
        }
        break;
    }
    publishMessages(session.messages);
    refreshLabels();
    startAbandon();
}

void ChatFacet::deleteLocalSession(const QString& sessionID) {
    const auto keys = sessionOwnerKeys();
    if (keys.empty()) return;
    const auto id = sessionID.toStdString();
    const auto& sessions = localSessionsValue();
    const auto it = std::find_if(sessions.begin(), sessions.end(), [&](const auto& x) { return x.id == id; });
    const auto lane = it != sessions.end() ? it->source : kSessionLane;
    std::vector<std::vector<storage::LocalConversationSession>> perOwner;
    try {
        for (const auto& key : keys) {
            services_.localConversationStore->deleteSession(id, key);
            for (const auto source : {lane, state().selectedConversationSource}) {
                const auto selection = services_.localConversationStore->loadActiveSelection(key, source);
                if (selection && selection->sessionID == id) {
                    services_.localConversationStore->saveActiveSelection({std::nullopt}, key, source);
                }
            }
        }
        for (const auto& key : keys) perOwner.push_back(services_.localConversationStore->loadSessions(key));
    } catch (const std::exception& error) {
        reportStoreFailure(error);
        return;
    }
    workspace_.publishLocalSessions(chat::mergedLocalSessions(perOwner));
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
    if (model_.activeLocalSessionID().toStdString() == id) {
        model_.setActiveLocalSessionID(QString());
        restoreLatestLocalSessionIfAvailable();
        if (const auto& snapshot = workspace_.privateState().personalization) publishMessages(currentMessages(*snapshot));
    }
}

void ChatFacet::clearLocalChatHistory() {
    const auto keys = sessionOwnerKeys();
    if (keys.empty()) return;
    try {
        for (const auto& key : keys) services_.localConversationStore->deleteAll(key);
    } catch (const std::exception& error) {
        reportStoreFailure(error);
        return;
    }
    workspace_.publishLocalSessions({});
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
    model_.setActiveLocalSessionID(QString());
    setRecoveryState(std::nullopt);
    workspace_.pendingRetryContent.reset();
    setActiveLens(std::nullopt);
    const auto& snapshot = workspace_.privateState().personalization;
    publishMessages(snapshot ? currentMessages(*snapshot) : std::vector<records::ChatBubble>{});
    model_.setErrorMessage(QString());
}

void ChatFacet::selectAssistantMemoryPolicy(const QString& policyName) {
    const auto policy = assistant::memoryPolicyFromRaw(policyName.toStdString());
    auto identity = state().identity;
    if (!policy || identity.memoryPolicy == *policy) return;
    identity.memoryPolicy = *policy;
    model_.setAssistantIdentitySettings(toVariant(assistant::toJson(identity)).toMap());
    services_.assistantIdentitySettingsStore->save(identity);
    refreshLabels();
    saveActiveLocalSessionIfNeeded();
}

void ChatFacet::clearActiveLocalThreadMemory() {
    const auto keys = sessionOwnerKeys();
    const auto id = model_.activeLocalSessionID().toStdString();
    if (state().activeReplyPath() != chat::VelmoraReplyPath::localTolva || keys.empty() || id.empty()) return;
    const auto& sessions = localSessionsValue();
    const auto it = std::find_if(sessions.begin(), sessions.end(), [&](const auto& x) { return x.id == id; });
    if (it == sessions.end()) return;
    const auto cleared = it->clearingLocalRecap(records::currentDate());
    std::vector<storage::LocalConversationSession> reloaded;
    try {
        services_.localConversationStore->save(cleared, keys.front());
        services_.localConversationStore->saveActiveSelection({cleared.id}, keys.front(), cleared.source);
        reloaded = services_.localConversationStore->loadSessions(keys.front());
    } catch (const std::exception& error) {
        reportStoreFailure(error);
        return;
    }
    chat::sortSessionsNewestFirst(reloaded);
    workspace_.publishLocalSessions(std::move(reloaded));
    model_.setActiveLocalSessionID(toQString(cleared.id));
    model_.setErrorMessage(QString());
    startAbandon();
}

void ChatFacet::refreshWorldModelAfterSave(const std::string& ownerKey) {
    const auto& priv = workspace_.privateState();
    auto& hooks = workspace_.hooks();
    worldmodel::PersonalWorldModel refreshed;
    try {
        refreshed = worldmodel::refreshPersonalWorldModel(
            *services_.personalWorldModelStore, ownerKey,
            [&](const worldmodel::PersonalWorldModel& base) {
                return worldmodel::PersonalWorldModelAdapter::merging(
                    base, priv.localDataVault ? &*priv.localDataVault : nullptr,
                    hooks.worldModelPeople ? hooks.worldModelPeople()
                                           : std::vector<worldmodel::PersonalWorldModelAdapter::Person>{},
                    priv.localSessions,
                    records::currentDate());
            },
            records::currentDate());
    } catch (const std::exception& error) {
        reportStoreFailure(error);
        return;
    }
    workspace_.publishWorldModel(std::move(refreshed));
    // Debounced: a burst of saves asks for one run, 1.5 s after the last.
    workspace_.worldModelConsolidation().schedule(WorldModelConsolidation::Trigger::substantialPrivateConversation);
}

}  // namespace velmora::app
