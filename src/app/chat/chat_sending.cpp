// Sending a turn: the guards and routing, the private lane on the on-device model and the
// server lane on the account's solo thread.
#include "assistant/prompt_builder.h"
#include "assistant/text.h"
#include "app/chat/runtime_prompt.h"
#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>
#include <chrono>

#include "account/api_client_error.h"
#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/image_request.h"
#include "app/chat/session_recap.h"
#include "app/chat/chat_facet.h"
#include "app/chat/chat_room_status.h"
#include "app/chat/chat_text.h"
#include "app/chat/context_cache.h"
#include "app/chat/local_turn_assembly.h"
#include "app/chat/model_output_cleanup.h"
#include "app/chat/runtime_prompt.h"
#include "app/chat/turn_context.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "assistant/prompt_builder.h"
#include "assistant/text.h"
#include "inference/assistant_execution_policy.h"
#include "inference/local_gemma_driver_error.h"

namespace velmora::app {

namespace chat_detail {
std::string newID();
nlohmann::ordered_json toJson(const QVariant& value);
}  // namespace chat_detail

using chat_detail::newID;


namespace {

using records::BubbleRole;
using records::ChatBubble;
using records::ConversationSource;

std::string nowText() { return records::iso8601Text(records::currentDate()); }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool ChatFacet::busy() const { return model_.isSendingMessage() || preparingTurn_ || openingThread_; }

QCoro::Task<std::shared_ptr<const ChatFacet::ContextCache>> ChatFacet::contextCache() {
    if (contextCache_ && contextCache_->generation == contextGeneration_) co_return contextCache_;
    const auto& priv = workspace_.privateState();
    auto cache = std::make_shared<ContextCache>();
    cache->generation = contextGeneration_;
    cache->vault = priv.localDataVault.shared();
    cache->worldModel = workspace_.sharedWorldModel();
    auto build = [cache] {
        if (cache->vault) {
            cache->vaultIndex = std::make_unique<vault::LocalDataVaultSearchIndex>(*cache->vault);
            cache->peopleIndex = std::make_unique<relationships::PeopleVaultIndex>(*cache->vault);
        }
        if (cache->worldModel) {
            cache->worldIndex = std::make_unique<worldmodel::PersonalWorldContextIndex>(*cache->worldModel);
        }
        return cache;
    };
    QPointer<ChatFacet> self(this);
    cache = co_await runOnWorker(std::move(build));
    // A facet closed while the indexes were built leaves them to the turn that asked, which stops.
    if (!self) co_return cache;
    // A change while the index was built keeps the new generation for the next turn. The indexes
    // replaced grow with the vault: they are freed on a worker.
    if (cache->generation == contextGeneration_) releaseOnWorker(std::exchange(contextCache_, cache));
    co_return cache;
}

QCoro::Task<> ChatFacet::routeTurn(std::string content, bool fromComposer) {
    auto s = state();
    if (!s.personalization) {
        model_.setErrorMessage(toQString(std::string(fromComposer ? chat::refusal::kProfileLoading
                                                                  : chat::refusal::kPetNoWorkspace)));
        co_return;
    }
    const bool image = fromComposer ? chat::isComposerImageRequest(s) : chat::detectsLocalImageRequest(content);
    if (!chat::canSendMessages(s) && !image) {
        model_.setErrorMessage(toQString(chat::disabledSendMessage(s)));
        co_return;
    }
    setActiveStarter(std::nullopt);
    auto snapshot = *s.personalization;
    if (image) {
        co_await sendLocalImageRequest(content, fromComposer);
    } else if (s.activeReplyPath() == chat::VelmoraReplyPath::velmoraTolva) {
        setActiveLens(std::nullopt);
        co_await sendRemoteMessage(content, std::move(snapshot), true, fromComposer);
    } else {
        co_await sendLocalMessage(content, std::move(snapshot), fromComposer, true);
    }
}

QCoro::Task<> ChatFacet::sendCurrentDraft() {
    if (busy() || model_.isBenchmarkingLocalModel() || model_.isVerifyingCode() ||
        !workspace_.privateWorkspaceLoadAllowed()) {
        co_return;
    }
    const auto content = assistant::text::trimmed(model_.draft().toStdString());
    if (content.empty()) co_return;
    const auto s = state();
    if (s.peopleConversationName && s.selectedConversationSource != ConversationSource::privateTolva) {
        model_.setErrorMessage(toQString(std::string(chat::refusal::kPeopleDraftComposer)));
        co_return;
    }
    co_await routeTurn(content, true);
}

QCoro::Task<> ChatFacet::sendPetMessage(QString text) {
    if (busy() || model_.isBenchmarkingLocalModel() || model_.isVerifyingCode() ||
        !workspace_.privateWorkspaceLoadAllowed()) {
        co_return;
    }
    const auto content = assistant::text::trimmed(text.toStdString());
    if (content.empty()) co_return;
    co_await routeTurn(content, false);
}

QCoro::Task<> ChatFacet::resendLastUserMessage() {
    const auto text = lastUserMessageText();
    if (text.isEmpty()) co_return;
    model_.setDraft(text);
    setActiveStarter(std::nullopt);
    co_await sendCurrentDraft();
}

QCoro::Task<> ChatFacet::stopCurrentGeneration() {
    if (!model_.isSendingMessage() && !model_.isBenchmarkingLocalModel()) co_return;
    if (modelStatus().kind() != inference::LocalModelStatus::Kind::ready) co_return;
    co_await abandonConnection();
}

void ChatFacet::startAbandon() {
    auto transport = services_.localGemmaService->runtimeDriver();
    auto previous = pendingAbandon_;
    // Chained after any earlier abandon, so they finish in the order they were asked for.
    pendingAbandon_ = QtConcurrent::run(workerPool(), [transport, previous]() mutable {
        previous.waitForFinished();
        transport->abandonConnection();
    });
}

QCoro::Task<> ChatFacet::abandonConnection() {
    startAbandon();
    co_await settleAbandon();
}

QCoro::Task<> ChatFacet::settleAbandon() {
    auto pending = pendingAbandon_;
    if (pending.isValid() && !pending.isFinished()) co_await pending;
}

QCoro::Task<> ChatFacet::retryPrivateReply() {
    if (busy() || model_.isBenchmarkingLocalModel()) co_return;
    const auto s = state();
    if (s.selectedConversationSource != ConversationSource::privateTolva || !workspace_.pendingRetryContent ||
        !s.personalization) {
        co_return;
    }
    auto content = *workspace_.pendingRetryContent;
    auto snapshot = *s.personalization;
    co_await abandonConnection();
    co_await sendLocalMessage(std::move(content), std::move(snapshot), false, false);
}

QCoro::Task<> ChatFacet::resetLocalConversation() {
    co_await abandonConnection();
    setLane(ConversationSource::privateTolva, chat::VelmoraReplyPath::localTolva);
    model_.setActiveLocalSessionID(QString());
    persistActiveLocalSessionSelection(std::nullopt);
    workspace_.pendingRetryContent.reset();
    setRecoveryState(std::nullopt);
    setActiveLens(std::nullopt);
    model_.setActiveThinkingSummary(QString());
    model_.setActiveThinkingHighlights({});
    refreshLabels();
    const auto& snapshot = workspace_.privateState().personalization;
    publishMessages(snapshot ? makeFreshLocalMessages(*snapshot) : std::vector<ChatBubble>{});
}

QCoro::Task<> ChatFacet::startFreshConversation() {
    if (busy() || model_.isBenchmarkingLocalModel()) co_return;
    saveActiveLocalSessionIfNeeded();
    co_await resetLocalConversation();
    model_.setDraft(QString());
    model_.setSelectedTab(AppModel::SignedInTab::chat);
}

std::string ChatFacet::ensureActiveLocalSessionID() {
    auto id = model_.activeLocalSessionID().toStdString();
    if (id.empty()) {
        id = newID();
        model_.setActiveLocalSessionID(toQString(id));
    }
    return id;
}

std::vector<ChatBubble> ChatFacet::LocalPromptHistoryCut::applied(const std::vector<ChatBubble>& bubbles) const {
    if (dropsThread) return {};
    return anchorSession ? anchorSession->messagesAfterLocalRecapAnchor(bubbles) : bubbles;
}

ChatFacet::LocalPromptHistoryCut ChatFacet::activeLocalPromptHistoryCut(
    const std::optional<chat::LocalPlaygroundReplyLens>& lens) const {
    LocalPromptHistoryCut cut;
    if (lens && lens->suppressesLocalThreadContext) {
        cut.dropsThread = true;
        return cut;
    }
    const auto id = model_.activeLocalSessionID().toStdString();
    if (viewState().activeReplyPath() == chat::VelmoraReplyPath::localTolva && !id.empty()) {
        if (const auto* session = knownSession(id)) {
            // Only what the cut reads: the anchor, not the thread.
            cut.anchorSession.emplace();
            cut.anchorSession->localRecapAnchorMessageID = session->localRecapAnchorMessageID;
        }
    }
    return cut;
}

std::optional<std::string> ChatFacet::activeLocalSessionRecap(
    const std::optional<chat::LocalPlaygroundReplyLens>& lens) const {
    if (lens && lens->suppressesLocalThreadContext) return std::nullopt;
    const auto* session = knownSession(model_.activeLocalSessionID().toStdString());
    if (!session || !session->localRecap) return std::nullopt;
    return chat::cleanedLocalConversationRecap(assistant::text::trimmed(*session->localRecap));
}

void ChatFacet::updateMessage(const std::string& id, const std::string& text,
                              const std::optional<std::string>& thinking, bool preserveExistingThinking) {
    auto messages = messagesValue();
    for (auto& bubble : messages) {
        if (bubble.id != id) continue;
        const auto trimmedThinking = thinking ? assistant::text::trimmed(*thinking) : std::string();
        if (!trimmedThinking.empty()) {
            bubble.modelThinking = trimmedThinking;
        } else if (!preserveExistingThinking) {
            bubble.modelThinking.reset();
        }
        bubble.text = chat::cleanedLocalModelAnswerText(text);
        publishMessages(std::move(messages));
        return;
    }
}

void ChatFacet::syncAssistantMode(records::AssistantMode mode) {
    auto identity = state().identity;
    if (identity.mode == mode) return;
    identity.mode = mode;
    model_.setAssistantIdentitySettings(toVariant(assistant::toJson(identity)).toMap());
    services_.assistantIdentitySettingsStore->save(identity, platform::PreferenceWrite::soon);
}

QCoro::Task<> ChatFacet::sendLocalMessage(std::string content, assistant::PersonalizationSnapshot snapshot,
                                          bool clearsDraftOnStart, bool appendsUserMessage) {
    preparingTurn_ = true;
    QPointer<ChatFacet> self(this);
    // A lock or sign-out from here on stops the turn: what it gathers of the account is neither
    // sent nor saved, in this workspace or the next.
    const quint64 turns = workspaceTurns_;
    const auto stopped = [&self, turns] { return !self || turns != self->workspaceTurns_; };
    ChatBubble user;
    user.id = newID();
    user.role = BubbleRole::user;
    user.text = content;
    user.timestamp = nowText();

    // Shared, not copied: the thread grows with the user's history, and the worker below cuts
    // the prompt's history from it.
    const auto thread = workspace_.privateState().messages;
    std::size_t baseEnd = thread.size();
    if (!appendsUserMessage) {
        for (std::size_t i = thread.size(); i-- > 0;) {
            if (thread[i].role == BubbleRole::user) {
                baseEnd = i;
                break;
            }
        }
    }
    // The user's own words are on screen before anything is planned, saved or sent.
    if (appendsUserMessage) {
        std::vector<ChatBubble> shown;
        shown.reserve(thread.size() + 1);
        shown.assign(thread.begin(), thread.end());
        shown.push_back(user);
        publishMessages(std::move(shown));
    }
    if (clearsDraftOnStart) model_.setDraft(QString());
    const auto sessionID = ensureActiveLocalSessionID();
    const auto lens = consumeActiveLocalReplyLensForNextLocalReply();
    // Read before the save below, which folds this message into the thread's recap.
    auto assembly = localTurnAssembly(lens, snapshot);
    assembly.thread = thread;
    assembly.baseEnd = baseEnd;
    // Built here: they read the published library, which only the main thread may touch.
    auto imageDocuments = recentImageDocuments ? recentImageDocuments(content)
                                               : std::vector<vault::LocalDataVaultDocument>{};
    // A kill from here on loses nothing stored and at most this message.
    saveActiveLocalSessionIfNeeded();
    assembly.cache = co_await contextCache();
    if (stopped()) co_return;
    auto prepare = [assembly = std::move(assembly), user, imageDocuments = std::move(imageDocuments)] {
        return assembly.assemble(user, imageDocuments);
    };
    LocalTurnAssembly::Turn prepared = co_await runOnWorker(std::move(prepare));
    if (stopped()) {
        // As large as the context it was built from: freed off the main thread.
        releaseOnWorker(std::make_shared<LocalTurnAssembly::Turn>(std::move(prepared)));
        co_return;
    }
    preparingTurn_ = false;
    syncAssistantMode(prepared.context.appliedMode);

    const auto startTime = std::chrono::steady_clock::now();
    auto firstOutput = std::make_shared<std::optional<double>>();
    ChatBubble reply;
    reply.id = newID();
    reply.role = BubbleRole::assistant;
    reply.timestamp = user.timestamp;
    reply.linkedSources = prepared.context.linkedSources;
    reply.reasoningSummary = prepared.context.reasoningSummary;
    reply.reasoningHighlights = prepared.context.reasoningHighlights;
    reply.contextPack = prepared.context.contextPack;
    const auto replyID = reply.id;

    model_.setIsSendingMessage(true);
    model_.setLocalReplyStartedAt(QDateTime::currentDateTimeUtc());
    model_.setLocalReplyHasOutput(false);
    workspace_.pendingRetryContent = content;
    setRecoveryState(std::nullopt);
    model_.setErrorMessage(QString());
    model_.setActiveThinkingSummary(toQString(prepared.context.thinkingSummary));
    QStringList highlights;
    for (const auto& h : chat::thinkingHighlights(prepared.context.thinkingHighlights, lens)) highlights.push_back(toQString(h));
    model_.setActiveThinkingHighlights(highlights);
    auto updated = messagesValue();
    updated.push_back(reply);
    publishMessages(std::move(updated));

    const quint64 turn = ++turnGeneration_;
    streamingTurn_ = turn;
    std::exception_ptr failure;
    try {
        if (!services_.localGemmaService->isAvailable()) throw account::APIClientError::localGemmaUnavailable();
        co_await settleAbandon();
        if (stopped()) {
            if (self) endStoppedTurn();
            co_return;
        }
        auto transport = services_.localGemmaService->runtimeDriver();
        auto onUpdate = [self, turn, replyID, firstOutput, startTime](const std::string& text) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, turn, replyID, firstOutput, startTime,
                                                                     text] {
                if (!self || self->streamingTurn_ != turn) return;
                self->model_.setLocalReplyHasOutput(!assistant::text::isBlank(text));
                const auto parts = chat::separateLocalModelOutput(text);
                if (!*firstOutput && !assistant::text::isBlank(parts.answer)) *firstOutput = secondsSince(startTime);
                self->updateMessage(replyID, parts.answer, parts.thinking, true);
            });
        };
        const auto history = std::move(prepared.history);
        const auto systemPrompt = prepared.input.systemPrompt;
        const auto extra = prepared.input.turnContext;
        auto run = [=] { return transport->stream(content, sessionID, systemPrompt, extra, history, onUpdate); };
        auto result = co_await runOnWorker(std::move(run));
        if (stopped()) {
            if (self) endStoppedTurn();
            co_return;
        }
        streamingTurn_ = 0;
        const auto label = chat::localProviderLabel(services_.localModelStore->activeDescriptor().displayName,
                                                    result.backendLabel);
        const auto parts = chat::finishedLocalModelOutput(result.text);
        updateMessage(replyID, parts.answer, parts.thinking, false);
        const auto after = state();
        model_.setProviderLabel(toQString(chat::decorateProviderLabel(after, label)));
        model_.setAssistantWarning(toQString(chat::mergeWarnings(result.warning, chat::assistantWarnings(after, after.hasSoloThread))));
        setRecoveryState(std::nullopt);
        model_.setErrorMessage(QString());
        model_.setIsSendingMessage(false);
        model_.setActiveThinkingSummary(QString());
        model_.setActiveThinkingHighlights({});
        recordBenchmarkSuccess(label, *firstOutput, secondsSince(startTime));
        saveActiveLocalSessionIfNeeded();
    } catch (const std::exception& error) {
        if (stopped()) {
            if (self) endStoppedTurn();
            co_return;
        }
        streamingTurn_ = 0;
        failure = std::current_exception();
    }
    if (failure) {
        // The turn stays under way while the retry is checked, so no other one starts meanwhile.
        const bool canRetry = co_await serverRetryWouldPass(content);
        if (stopped()) {
            if (self) endStoppedTurn();
            co_return;
        }
        model_.setIsSendingMessage(false);
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            if (!chat::isCancellation(error)) recordBenchmarkFailure(error.what());
            const auto* driver = dynamic_cast<const inference::LocalGemmaDriverError*>(&error);
            handleLocalFailure(error, replyID,
                               driver && driver->kind() == inference::LocalGemmaDriverError::Kind::requestTimedOut,
                               canRetry);
        }
        saveActiveLocalSessionIfNeeded();
    }
    model_.setLocalReplyStartedAt(QDateTime());
    model_.setLocalReplyHasOutput(false);
    co_await settleSessionSaves();
}

void ChatFacet::endStoppedTurn() {
    streamingTurn_ = 0;
    model_.setIsSendingMessage(false);
    model_.setLocalReplyStartedAt(QDateTime());
    model_.setLocalReplyHasOutput(false);
}

void ChatFacet::handleLocalFailure(const std::exception& error, const std::string& replyID, bool timedOut,
                                   bool canRetry) {
    std::string partial;
    for (const auto& bubble : messagesValue()) {
        if (bubble.id == replyID) partial = assistant::text::trimmed(bubble.text);
    }
    if (!partial.empty()) {
        auto messages = messagesValue();
        for (auto& bubble : messages) {
            if (bubble.id == replyID) bubble.text = chat::cleanedLocalModelAnswerText(partial);
        }
        publishMessages(std::move(messages));
        saveActiveLocalSessionIfNeeded();
    } else {
        auto messages = messagesValue();
        std::erase_if(messages, [&](const auto& bubble) { return bubble.id == replyID; });
        publishMessages(std::move(messages));
    }
    const auto s = state();
    chat::LocalFailure failure{chat::isCancellation(error), timedOut, error.what(), !partial.empty()};
    setRecoveryState(chat::localRecoveryState(failure, s.activeDescriptor(), canRetry));
    model_.setErrorMessage(QString());
    model_.setAssistantWarning(toQString(chat::mergeWarnings(
        std::string(failure.stopped ? "Local generation stopped." : "Local generation failed."),
        chat::assistantWarnings(s, s.hasSoloThread))));
    model_.setActiveThinkingSummary(QString());
    model_.setActiveThinkingHighlights({});
}

void ChatFacet::recordBenchmarkSuccess(const std::string& backendLabel, std::optional<double> firstOutput,
                                       double total) {
    const auto s = state();
    auto all = services_.localModelBenchmarkStore->loadAll();
    const auto id = s.activeDescriptor().id;
    auto& record = all[id];
    record.modelID = id;
    record.recordSuccess(backendLabel, s.localRuntimeSettings.summary(), firstOutput, total,
                         inference::referenceDate(std::chrono::system_clock::now()));
    try {
        services_.localModelBenchmarkStore->saveAll(all);
    } catch (const std::exception&) {
        // The figures are shown from memory; the next save writes them again.
    }
    QVariantMap published;
    for (const auto& [key, value] : all) published.insert(toQString(key), toVariant(value.toJSON()));
    model_.setModelBenchmarks(published);
}

void ChatFacet::recordBenchmarkFailure(const std::string& message) {
    const auto s = state();
    auto all = services_.localModelBenchmarkStore->loadAll();
    const auto id = s.activeDescriptor().id;
    auto& record = all[id];
    record.modelID = id;
    record.recordFailure(message, s.localRuntimeSettings.summary(),
                         inference::referenceDate(std::chrono::system_clock::now()));
    services_.localModelBenchmarkStore->saveAll(all, platform::PreferenceWrite::soon);
    QVariantMap published;
    for (const auto& [key, value] : all) published.insert(toQString(key), toVariant(value.toJSON()));
    model_.setModelBenchmarks(published);
}

QCoro::Task<std::vector<vault::LocalDataVaultDocument>> ChatFacet::serverTurnDocuments(std::string content) {
    const auto s = state();
    const auto source = s.selectedConversationSource;
    const auto memoryPolicy = s.identity.memoryPolicy;
    // Shared, not copied: the thread grows with the user's history.
    const auto history = workspace_.privateState().messages;
    auto cache = co_await contextCache();
    auto gather = [cache, history, content, source, memoryPolicy] {
        chat::TurnContextSources sources;
        sources.source = source;
        sources.memoryPolicy = memoryPolicy;
        sources.vault = cache->vault.get();
        sources.vaultIndex = cache->vaultIndex.get();
        return chat::relevantVaultDocuments(content, *history, std::nullopt, sources);
    };
    co_return co_await runOnWorker(std::move(gather));
}

QCoro::Task<bool> ChatFacet::serverRetryWouldPass(std::string content) {
    const auto s = state();
    if (s.selectedConversationSource != ConversationSource::velmora || !s.hasSoloThread ||
        !workspace_.pendingRetryContent) {
        co_return false;
    }
    // The same documents and policy a fresh server turn is checked against (see sendRemoteMessage).
    QPointer<ChatFacet> self(this);
    const auto documents = co_await serverTurnDocuments(std::move(content));
    if (!self) co_return false;
    inference::ProtectedDocumentFacts facts;
    for (const auto& d : documents) facts.add(d.isLocalOnly(), d.sourceID, d.tags);
    co_return inference::executionPolicy(records::requiresLocalModel(state().selectedConversationSource), facts,
                                         !model_.activeLocalSessionID().isEmpty())
        .isRemoteEligible();
}

QCoro::Task<> ChatFacet::retryLastWithVelmora() {
    const auto s = state();
    if (!workspace_.pendingRetryContent || !s.personalization ||
        s.selectedConversationSource != ConversationSource::velmora || !s.hasSoloThread) {
        co_return;
    }
    auto content = *workspace_.pendingRetryContent;
    auto snapshot = *s.personalization;
    model_.setSelectedVelmoraReplyPath(AppModel::VelmoraReplyPath::velmoraTolva);
    co_await sendRemoteMessage(std::move(content), std::move(snapshot), false, true);
}

QCoro::Task<> ChatFacet::sendRemoteMessage(std::string content, assistant::PersonalizationSnapshot snapshot,
                                           bool appendUserMessage, bool clearsDraftWhenAppending) {
    QPointer<ChatFacet> self(this);
    if (model_.phase() != AppModel::Phase::signedIn || !workspace_.privateWorkspaceLoadAllowed()) {
        workspace_.requestVelmoraConnection();
        co_return;
    }
    // A lock or sign-out while the documents are looked up stops the turn; no other starts meanwhile.
    preparingTurn_ = true;
    const quint64 turns = workspaceTurns_;
    const auto stopped = [&self, turns] { return !self || turns != self->workspaceTurns_; };
    std::vector<vault::LocalDataVaultDocument> documents;
    std::exception_ptr lookupFailure;
    try {
        documents = co_await serverTurnDocuments(content);
    } catch (...) {
        lookupFailure = std::current_exception();
    }
    if (stopped()) co_return;
    preparingTurn_ = false;
    if (lookupFailure) {
        try {
            std::rethrow_exception(lookupFailure);
        } catch (const std::exception& error) {
            model_.setErrorMessage(QString::fromUtf8(error.what()));
        }
        co_return;
    }
    const auto s = state();
    const auto history = messagesValue();
    inference::ProtectedDocumentFacts facts;
    for (const auto& d : documents) facts.add(d.isLocalOnly(), d.sourceID, d.tags);
    const auto policy = inference::executionPolicy(records::requiresLocalModel(s.selectedConversationSource), facts,
                                                   !model_.activeLocalSessionID().isEmpty());
    if (!policy.isRemoteEligible()) {
        model_.setErrorMessage(QString::fromUtf8(
            inference::AssistantExecutionError::protectedContextRequiresLocal(policy.protectedContextSummary()).what()));
        co_return;
    }
    const auto context = assistant::AssistantPromptBuilder::build({snapshot, s.personalizationSettings,
                                                                   s.selectedConversationSource, s.identity.resident,
                                                                   s.identity.memoryPolicy, content, history, documents,
                                                                   std::nullopt, true});
    syncAssistantMode(context.appliedMode);
    model_.setIsSendingMessage(true);
    const bool clearsDraft = appendUserMessage && clearsDraftWhenAppending;
    if (clearsDraft) model_.setDraft(QString());
    model_.setActiveThinkingSummary(QString());
    model_.setActiveThinkingHighlights({});
    try {
        const auto threadID = workspace_.soloThreadId;
        // Only the user's own words leave the device; the turn context stays here.
        if (!threadID) throw account::APIClientError::localGemmaUnavailable();
        auto client = services_.apiClient;
        const std::string thread = *threadID;
        // No init-captures in coroutines: GCC 12 destroys them twice.
        auto post = [client, thread, content] { return client->sendThreadMessage(thread, content); };
        const auto payload = co_await runOnWorker(std::move(post));
        if (!self) co_return;
        const auto after = state();
        model_.setProviderLabel(toQString(chat::decorateProviderLabel(after, "Velmora solo continuity")));
        model_.setAssistantWarning(toQString(chat::mergeWarnings(std::nullopt, chat::assistantWarnings(after, after.hasSoloThread))));
        setRecoveryState(std::nullopt);
        workspace_.pendingRetryContent.reset();
        model_.setActiveLocalSessionID(QString());
        auto messages = messagesValue();
        if (appendUserMessage) messages.push_back(chat::bubbleFromThreadMessage(payload.message));
        if (payload.assistantMessage) {
            auto bubble = chat::bubbleFromThreadMessage(*payload.assistantMessage);
            if (bubble.role == BubbleRole::assistant) {
                bubble.linkedSources = context.linkedSources;
                bubble.reasoningSummary = context.reasoningSummary;
                bubble.reasoningHighlights = context.reasoningHighlights;
                bubble.contextPack = context.contextPack;
            }
            messages.push_back(std::move(bubble));
        }
        publishMessages(std::move(messages));
        model_.setErrorMessage(QString());
        model_.setIsSendingMessage(false);
    } catch (const std::exception& error) {
        if (!self) co_return;
        if (clearsDraft) model_.setDraft(toQString(content));
        model_.setActiveThinkingSummary(QString());
        model_.setActiveThinkingHighlights({});
        model_.setErrorMessage(QString::fromUtf8(error.what()));
        model_.setIsSendingMessage(false);
    }
}

}  // namespace velmora::app
