// Local conversations: saving the one on screen, choosing one after start-up or a lane
// change, switching lanes and sessions, deleting, and the thread memory's forget point.
#include <QCoroTimer>

#include "app/worker.h"
#include "assistant/prompt_builder.h"
#include "assistant/text.h"
#include "app/chat/runtime_prompt.h"
#include "app/app_model.h"
#include "app/models/models_facet.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/chat/chat_room_status.h"
#include "app/failure_log.h"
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

void ChatFacet::reportStoreFailure(const std::exception& error) {
    model_.setErrorMessage(QString::fromStdString(failureSentence(error)));
}

void ChatFacet::persistActiveLocalSessionSelection(const std::optional<std::string>& id) {
    const auto keys = sessionOwnerKeys();
    if (keys.empty()) return;
    start(storeSelection({id}, keys.front(),
                         records::conversationSourceFromLenientText(model_.selectedConversationSource().toStdString())));
}

QCoro::Task<> ChatFacet::storeSelection(storage::LocalConversationActiveSelection selection, std::string ownerKey,
                                        ConversationSource lane) {
    QPointer<ChatFacet> self(this);
    const auto generation = sessionGeneration_;
    auto store = services_.localConversationStore;
    auto write = [store, selection, ownerKey, lane] { store->saveActiveSelection(selection, ownerKey, lane); };
    try {
        co_await runOnWorker(std::move(write), &workspace_.sessionWriter());
    } catch (const std::exception& error) {
        if (self && generation == sessionGeneration_) reportStoreFailure(error);
    }
}

void ChatFacet::saveActiveLocalSessionIfNeeded() {
    const auto s = state();
    const auto keys = sessionOwnerKeys();
    if (!s.modelReady() || s.activeReplyPath() != chat::VelmoraReplyPath::localTolva || keys.empty()) return;
    // Saved once the clearing has ended: a thread written now would outlive it.
    if (clearingHistory_) {
        saveAfterClearing_ = true;
        return;
    }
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
    const bool firstSave = id.empty();
    if (firstSave) id = chat_detail::newID();
    const auto* existing = knownSession(id);
    const auto now = records::currentDate();

    storage::LocalConversationSession session;
    session.id = id;
    session.title = chat::sessionTitle(firstUser->text);
    session.source = kSessionLane;
    auto label = chat::answeringModel(existing, kept, {s.activeDescriptor().id, s.activeDescriptor().displayName});
    session.modelID = std::move(label.id);
    session.modelDisplayName = std::move(label.displayName);
    session.resident = s.identity.resident;
    session.mode = s.identity.mode;
    session.memoryPolicy = s.identity.memoryPolicy;
    const auto previousRecap = existing ? existing->localRecap : std::nullopt;
    session.localRecap = existing && existing->localRecapAnchorMessageID
                             ? chat::makeLocalConversationRecap(existing->messagesAfterLocalRecapAnchor(kept), previousRecap)
                             : chat::makeLocalConversationRecap(kept, previousRecap);
    session.localRecapAnchorMessageID = existing ? existing->localRecapAnchorMessageID : std::nullopt;
    session.createdAt = existing ? existing->createdAt : now;
    session.updatedAt = now;
    session.messages = std::move(kept);

    // Set now, so that the saves after this one, asked before it is written, go to the same thread.
    model_.setActiveLocalSessionID(toQString(id));
    const auto version = ++sessionSaveCount_;
    // Shared with the write: the thread is not copied again for it.
    auto unsaved = std::make_shared<const storage::LocalConversationSession>(std::move(session));
    unsavedSessions_[id] = {version, unsaved};
    auto ended = [this, id, version, firstSave](bool stored) {
        if (stored || !firstSave) return;
        // A thread never stored has no id yet, unless a later save of it is still on its way.
        const auto unsavedEntry = unsavedSessions_.find(id);
        if (unsavedEntry == unsavedSessions_.end() || unsavedEntry->second.first != version) return;
        unsavedSessions_.erase(unsavedEntry);
        if (model_.activeLocalSessionID().toStdString() == id) model_.setActiveLocalSessionID(QString());
    };
    start(storeSession(std::move(unsaved), keys.front(), s.selectedConversationSource, version, std::move(ended)));
}

const storage::LocalConversationSession* ChatFacet::knownSession(const std::string& id) const {
    if (const auto unsaved = unsavedSessions_.find(id); unsaved != unsavedSessions_.end()) {
        return unsaved->second.second.get();
    }
    const auto& sessions = localSessionsValue();
    const auto it = std::find_if(sessions.begin(), sessions.end(), [&](const auto& x) { return x.id == id; });
    return it == sessions.end() ? nullptr : &*it;
}

QCoro::Task<> ChatFacet::storeSession(std::shared_ptr<const storage::LocalConversationSession> session,
                                      std::string ownerKey, ConversationSource lane, quint64 version,
                                      std::function<void(bool stored)> ended) {
    QPointer<ChatFacet> self(this);
    const auto generation = sessionGeneration_;
    ++sessionSavesInFlight_;
    auto store = services_.localConversationStore;
    auto write = [store, session, ownerKey, lane] {
        auto stored = store->save(*session, ownerKey);
        store->saveActiveSelection({stored.id}, ownerKey, lane);
        return stored;
    };
    std::optional<storage::LocalConversationSession> stored;
    std::exception_ptr failure;
    try {
        stored = co_await runOnWorker(std::move(write), &workspace_.sessionWriter());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (generation == sessionGeneration_) {
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                reportStoreFailure(error);
            }
            if (ended) ended(false);
        } else {
            // The unsaved copy stays readable until the list holding the stored one is published.
            auto saved = std::make_shared<const storage::LocalConversationSession>(std::move(*stored));
            auto merge = [saved](const std::vector<storage::LocalConversationSession>& before) {
                std::vector<storage::LocalConversationSession> sessions;
                sessions.reserve(before.size() + 1);
                for (const auto& x : before) {
                    if (x.id != saved->id) sessions.push_back(x);
                }
                sessions.push_back(*saved);
                chat::sortSessionsNewestFirst(sessions);
                return sessions;
            };
            const bool published = co_await republishLocalSessions(std::move(merge), generation);
            if (!self) co_return;
            if (published) {
                const auto unsaved = unsavedSessions_.find(saved->id);
                if (unsaved != unsavedSessions_.end() && unsaved->second.first == version) unsavedSessions_.erase(unsaved);
                if (ended) ended(true);
            }
            // A save counts as settled once the world model has taken the turn in.
            if (model_.phase() == AppModel::Phase::signedIn) {
                co_await refreshWorldModelAfterSave(ownerKey);
                if (!self) co_return;
            }
        }
    }
    --sessionSavesInFlight_;
}

QCoro::Task<bool> ChatFacet::republishLocalSessions(SessionListChange change, quint64 generation) {
    QPointer<ChatFacet> self(this);
    for (;;) {
        const auto before = workspace_.privateState().localSessions.shared();
        auto make = [before, change] { return change(*before); };
        auto sessions = co_await runOnWorker(std::move(make));
        if (!self || generation != sessionGeneration_) co_return false;
        if (workspace_.privateState().localSessions.shared() != before) continue;
        workspace_.publishLocalSessions(std::move(sessions));
        co_return true;
    }
}

QCoro::Task<> ChatFacet::settleSessionSaves() {
    QPointer<ChatFacet> self(this);
    // Polled: a signal awaited in a loop can be delivered, queued, to an awaiter already gone when
    // two saves finish in one pass of the event loop.
    while (self && sessionSavesInFlight_ > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

void ChatFacet::detachPendingSessionSaves() {
    ++sessionGeneration_;
    unsavedSessions_.clear();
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
    // The selection is read as the queued writes leave it.
    workspace_.sessionWriter().waitForDone();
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
    if (!snapshot) {
        publishMessages({});
        return;
    }
    const auto* saved = knownSession(model_.activeLocalSessionID().toStdString());
    if (saved && !saved->messages.empty()) {
        start(showSessionMessages(saved->id, std::make_shared<const std::vector<records::ChatBubble>>(saved->messages)));
    } else {
        publishMessages(currentMessages(*snapshot));
    }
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
    auto messages = std::make_shared<const std::vector<records::ChatBubble>>(it->messages);
    // What is read of it below, without a second copy of its messages.
    const auto id = it->id, modelID = it->modelID;
    const auto resident = it->resident;
    const auto mode = it->mode;
    const auto memoryPolicy = it->memoryPolicy;
    setLane(ConversationSource::privateTolva, chat::VelmoraReplyPath::localTolva);
    model_.setActiveLocalSessionID(toQString(id));
    persistActiveLocalSessionSelection(id);
    clearTransientReplyState();

    auto identity = state().identity;
    if (resident) identity.resident = *resident;
    if (mode) identity.mode = *mode;
    if (memoryPolicy) identity.memoryPolicy = *memoryPolicy;
    model_.setAssistantIdentitySettings(toVariant(assistant::toJson(identity)).toMap());
    services_.assistantIdentitySettingsStore->save(identity, platform::PreferenceWrite::soon);

    // The session's model brings its own context window and preset; the active one has them already.
    if (modelID != services_.localModelStore->activeDescriptor().id) {
        auto descriptors = inference::LocalModelDescriptor::catalog();
        const auto& custom = services_.localModelStore->customDescriptors();
        descriptors.insert(descriptors.end(), custom.begin(), custom.end());
        for (const auto& descriptor : descriptors) {
            if (descriptor.id != modelID) continue;
            if (services_.localModelStore->installedModelURL(descriptor)) {
                services_.defaults->set(inference::LocalModelStore::activeModelIDKey(), descriptor.id,
                                         platform::PreferenceWrite::soon);
                model_.models()->loadRuntimeSettings(descriptor);
                model_.models()->refreshLocalModelStatus();
            }
            break;
        }
    }
    refreshLabels();
    startAbandon();
    start(showSessionMessages(id, std::move(messages)));
}

QCoro::Task<> ChatFacet::showSessionMessages(std::string sessionID,
                                             std::shared_ptr<const std::vector<records::ChatBubble>> messages) {
    QPointer<ChatFacet> self(this);
    // The thread already on screen keeps its rows as they are.
    if (*messages == messagesValue()) {
        publishMessages(*messages);
        co_return;
    }
    // The thread on screen stays until the saved one is built; a turn waits for it.
    const auto opening = ++publishGeneration_;
    openingThread_ = true;
    auto build = [messages] {
        QVariantList converted;
        converted.reserve(qsizetype(messages->size()));
        for (const auto& bubble : *messages) converted.append(toVariant(bubble.toJSON()));
        return converted;
    };
    auto converted = co_await runOnWorker(std::move(build));
    // Anything published or opened meanwhile wins (and has settled openingThread_).
    if (!self || opening != publishGeneration_) co_return;
    openingThread_ = false;
    if (model_.activeLocalSessionID().toStdString() != sessionID) co_return;
    workspace_.publishConvertedMessages(*messages, std::move(converted));
}

QCoro::Task<bool> ChatFacet::removeOnSessionWriter(std::function<void()> remove, quint64 generation) {
    QPointer<ChatFacet> self(this);
    ++sessionSavesInFlight_;
    bool removed = true;
    try {
        co_await runOnWorker(std::move(remove), &workspace_.sessionWriter());
    } catch (const std::exception& error) {
        removed = false;
        if (self && generation == sessionGeneration_) reportStoreFailure(error);
    }
    if (!self) co_return false;
    --sessionSavesInFlight_;
    co_return removed && generation == sessionGeneration_;
}

QCoro::Task<> ChatFacet::deleteStoredSession(std::string id) {
    QPointer<ChatFacet> self(this);
    const auto keys = sessionOwnerKeys();
    if (keys.empty()) co_return;
    const auto& sessions = localSessionsValue();
    const auto it = std::find_if(sessions.begin(), sessions.end(), [&](const auto& x) { return x.id == id; });
    const std::vector lanes{it != sessions.end() ? it->source : kSessionLane, state().selectedConversationSource};
    // A save still queued runs first on the one writer; its result must not put the session back.
    detachPendingSessionSaves();
    const auto generation = sessionGeneration_;
    auto remove = [store = services_.localConversationStore, keys, id, lanes] {
        for (const auto& key : keys) {
            store->deleteSession(id, key);
            for (const auto source : lanes) {
                const auto selection = store->loadActiveSelection(key, source);
                if (selection && selection->sessionID == id) store->saveActiveSelection({std::nullopt}, key, source);
            }
        }
    };
    const bool removed = co_await removeOnSessionWriter(std::move(remove), generation);
    if (!self || !removed) co_return;
    auto without = [id](const std::vector<storage::LocalConversationSession>& before) {
        std::vector<storage::LocalConversationSession> kept;
        for (const auto& x : before) {
            if (x.id != id) kept.push_back(x);
        }
        return kept;
    };
    const bool published = co_await republishLocalSessions(std::move(without), generation);
    if (!self || !published) co_return;
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
    if (model_.activeLocalSessionID().toStdString() == id) {
        model_.setActiveLocalSessionID(QString());
        restoreLatestLocalSessionIfAvailable();
        if (const auto& snapshot = workspace_.privateState().personalization) publishMessages(currentMessages(*snapshot));
    }
}

void ChatFacet::clearLocalChatHistory() {
    auto keys = sessionOwnerKeys();
    if (keys.empty() || clearingHistory_) return;
    start(deleteStoredSessions(std::move(keys)));
}

// The screen leaves its thread once every thread is deleted; until then no save starts, so
// nothing written meanwhile can bring a thread back. A failed clearing changes nothing shown,
// and the save held back while it ran is made then.
QCoro::Task<> ChatFacet::deleteStoredSessions(std::vector<std::string> ownerKeys) {
    QPointer<ChatFacet> self(this);
    clearingHistory_ = true;
    saveAfterClearing_ = false;
    auto remove = [store = services_.localConversationStore, ownerKeys] {
        for (const auto& key : ownerKeys) store->deleteAll(key);
    };
    const bool removed = co_await removeOnSessionWriter(std::move(remove), sessionGeneration_);
    if (!self) co_return;
    clearingHistory_ = false;
    if (!removed) {
        if (std::exchange(saveAfterClearing_, false)) saveActiveLocalSessionIfNeeded();
        co_return;
    }
    saveAfterClearing_ = false;
    // No save asked before this may put a thread back.
    detachPendingSessionSaves();
    model_.setActiveLocalSessionID(QString());
    setRecoveryState(std::nullopt);
    workspace_.pendingRetryContent.reset();
    setActiveLens(std::nullopt);
    workspace_.publishLocalSessions({});
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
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
    services_.assistantIdentitySettingsStore->save(identity, platform::PreferenceWrite::soon);
    refreshLabels();
    saveActiveLocalSessionIfNeeded();
}

void ChatFacet::clearActiveLocalThreadMemory() {
    const auto keys = sessionOwnerKeys();
    const auto id = model_.activeLocalSessionID().toStdString();
    if (state().activeReplyPath() != chat::VelmoraReplyPath::localTolva || keys.empty() || id.empty()) return;
    const auto* known = knownSession(id);
    if (!known) return;
    auto cleared = std::make_shared<const storage::LocalConversationSession>(
        known->clearingLocalRecap(records::currentDate()));
    const auto version = ++sessionSaveCount_;
    // Later saves of the thread build on the forget point; a failed write takes it back.
    std::optional<std::pair<quint64, std::shared_ptr<const storage::LocalConversationSession>>> before;
    if (const auto it = unsavedSessions_.find(id); it != unsavedSessions_.end()) before = it->second;
    unsavedSessions_[id] = {version, cleared};
    const auto lane = cleared->source;
    // The connection goes only once the forget point is stored: until then the reply under way
    // may go on from the thread as it was.
    auto ended = [this, id, version, before](bool stored) {
        if (stored) {
            model_.setErrorMessage(QString());
            startAbandon();
            return;
        }
        const auto it = unsavedSessions_.find(id);
        if (it == unsavedSessions_.end() || it->second.first != version) return;
        if (before) {
            it->second = *before;
        } else {
            unsavedSessions_.erase(it);
        }
    };
    start(storeSession(std::move(cleared), keys.front(), lane, version, std::move(ended)));
}

// The saved turn is merged into the world model after the session's own write.
QCoro::Task<> ChatFacet::refreshWorldModelAfterSave(std::string ownerKey) {
    QPointer<ChatFacet> self(this);
    const auto generation = sessionGeneration_;
    const auto stillCurrent = [self, generation] { return self && generation == self->sessionGeneration_; };
    // Made before it is awaited: a temporary inside the awaited expression is destroyed twice.
    auto refresh = workspace_.refreshWorldModelFromPublished(std::move(ownerKey), stillCurrent);
    try {
        if (!co_await refresh) co_return;
    } catch (const std::exception& error) {
        if (stillCurrent()) reportStoreFailure(error);
        co_return;
    }
    if (!stillCurrent()) co_return;
    // Debounced: a burst of saves asks for one run, 1.5 s after the last.
    workspace_.worldModelConsolidation().schedule(WorldModelConsolidation::Trigger::substantialPrivateConversation);
}

}  // namespace velmora::app
