#include "assistant/prompt_builder.h"
#include "assistant/text.h"
#include "app/chat/runtime_prompt.h"
#include "app/chat/chat_facet.h"
#include "app/chat/engine_preload.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QUuid>
#include <QtConcurrent/QtConcurrent>

#include <iostream>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_room_status.h"
#include "app/chat/session_recap.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "inference/local_model_benchmark.h"

namespace velmora::app {

namespace chat_detail {

nlohmann::ordered_json toJson(const QVariant& value) {
    const auto bytes = QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString();
    return bytes.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(bytes, nullptr, false);
}

std::string newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

}  // namespace chat_detail

using chat_detail::toJson;

namespace {

QVariantMap lensVariant(const chat::LocalPlaygroundReplyLens& lens) {
    return {{"id", toQString(lens.id)},
            {"title", toQString(lens.title)},
            {"instruction", toQString(lens.instruction)},
            {"systemImageName", toQString(lens.systemImageName)},
            {"suppressesLocalThreadContext", lens.suppressesLocalThreadContext},
            {"activeHintDetail", toQString(lens.activeHintDetail())}};
}

QVariantMap starterVariant(const chat::LocalPlaygroundStarter& starter) {
    return {{"id", toQString(starter.id)},
            {"title", toQString(starter.title)},
            {"prompt", toQString(starter.prompt)},
            {"systemImageName", toQString(starter.systemImageName)}};
}

}  // namespace

ChatFacet::ChatFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace)
    : QObject(&model), model_(model), services_(services), workspace_(workspace),
      people_(std::make_shared<chat::NoPeopleContext>()) {
    // First of all connections: the views re-read on this signal and must find the cache empty.
    connect(this, &ChatFacet::chatStateChanged, this, [this] {
        viewState_.reset();
        retrievalSummary_.reset();
    });
    auto& hooks = workspace_.hooks();
    hooks.runtimeSelfProbe = [this] { return runDebugRuntimeProbeIfNeeded(probeEnvironment(), std::cout); };
    hooks.freshLocalMessages = [this](const auto& snapshot) { return makeFreshLocalMessages(snapshot); };
    hooks.remoteVelmoraMessages = [](const auto& snapshot) {
        return chat::remoteVelmoraMessages(snapshot, chat_detail::newID);
    };
    hooks.reconcileVelmoraReplyPath = [this] { reconcileVelmoraReplyPath(); };
    hooks.restoreLatestLocalSessionIfAvailable = [this] { restoreLatestLocalSessionIfAvailable(); };
    hooks.saveActiveLocalSessionIfNeeded = [this] { saveActiveLocalSessionIfNeeded(); };
    hooks.persistActiveLocalSessionSelection = [this] {
        const auto id = model_.activeLocalSessionID().toStdString();
        persistActiveLocalSessionSelection(id.empty() ? std::nullopt : std::optional(id));
    };
    hooks.defaultProviderLabel = [this] { return toQString(chat::defaultProviderLabel(state())); };
    hooks.assistantWarnings = [this](bool hasSoloThread) {
        return toQString(chat::assistantWarnings(state(), hasSoloThread));
    };
    sendLocalImageRequest = [this](std::string, bool) -> QCoro::Task<> {
        model_.setErrorMessage(QStringLiteral("Local image generation is not available in this build yet."));
        co_return;
    };

    // Every published value the rules read re-announces the computed texts.
    for (auto signal : {&AppModel::phaseChanged, &AppModel::isSendingMessageChanged, &AppModel::draftChanged,
                        &AppModel::selectedConversationSourceChanged, &AppModel::selectedVelmoraReplyPathChanged,
                        &AppModel::localModelStatusChanged, &AppModel::personalizationChanged,
                        &AppModel::personalizationSettingsChanged,
                        &AppModel::isBenchmarkingLocalModelChanged, &AppModel::isVerifyingCodeChanged,
                        &AppModel::peopleConversationNameChanged,
                        &AppModel::assistantIdentitySettingsChanged, &AppModel::activeLocalSessionIDChanged,
                        &AppModel::localSessionsChanged, &AppModel::activeThinkingHighlightsChanged,
                        &AppModel::privateMemoryAccessNoticeChanged, &AppModel::localRuntimeSettingsChanged,
                        &AppModel::localDataVaultChanged, &AppModel::activeLocalReplyLensChanged,
                        &AppModel::activeLocalPlaygroundStarterChanged, &AppModel::modelBenchmarksChanged,
                        &AppModel::deviceCapabilitySnapshotChanged}) {
        connect(&model_, signal, this, &ChatFacet::chatStateChanged);
    }
    // The timeline changes with every streamed token; of the texts here only the last user
    // message follows it.
    connect(&model_, &AppModel::messagesChanged, this, [this] {
        auto text = lastUserMessageText();
        if (text == announcedLastUserMessage_) return;
        announcedLastUserMessage_ = std::move(text);
        Q_EMIT lastUserMessageChanged();
    });
    connect(this, &ChatFacet::chatStateChanged, this, &ChatFacet::lastUserMessageChanged);
    // The next turn indexes the vault and world model again after either changed.
    connect(&model_, &AppModel::localDataVaultChanged, this, [this] { ++contextGeneration_; });
    connect(&model_, &AppModel::personalWorldModelChanged, this, [this] { ++contextGeneration_; });
    connect(&workspace_, &WorkspaceFacet::privateStateDropped, this, [this] {
        cancelPrivateTurn();
        setRecoveryState(std::nullopt);
        setActiveLens(std::nullopt);
        startAbandon();
        forgetDecodedSessions();
    });
    connect(&workspace_, &WorkspaceFacet::signingOut, this, [this] {
        cancelPrivateTurn();
        forgetDecodedSessions();
    });
    // After the connections above: it reads the state they refresh.
    enginePreload_ = new EnginePreload(model_, services_, workspace_, *this);
}

ChatFacet::~ChatFacet() = default;

void ChatFacet::cancelPrivateTurn() {
    ++workspaceTurns_;
    preparingTurn_ = false;
}

void ChatFacet::forgetDecodedSessions() {
    detachPendingSessionSaves();
    // Saves still queued finish first (nothing the user wrote is lost), then the decrypted
    // sessions the store keeps go too.
    auto store = services_.localConversationStore;
    static_cast<void>(QtConcurrent::run(&workspace_.sessionWriter(), [store] { store->forgetDecoded(); }));
}

void ChatFacet::start(QCoro::Task<> task) { QCoro::connect(std::move(task), this, [] {}); }

inference::LocalModelStatus ChatFacet::modelStatus() const {
    const auto active = services_.localModelStore->activeDescriptor();
    return services_.localModelStore->status(active, services_.localGemmaService->runtimeAvailable());
}

chat::ChatState ChatFacet::state() const {
    chat::ChatState s;
    switch (model_.phase()) {
        case AppModel::Phase::launching: s.phase = chat::WorkspacePhase::launching; break;
        case AppModel::Phase::signedOut: s.phase = chat::WorkspacePhase::signedOut; break;
        case AppModel::Phase::localOnly: s.phase = chat::WorkspacePhase::localOnly; break;
        case AppModel::Phase::signedIn: s.phase = chat::WorkspacePhase::signedIn; break;
    }
    s.privateWorkspaceLoadAllowed = workspace_.privateWorkspaceLoadAllowed();
    s.isVerifyingCode = model_.isVerifyingCode();
    s.isSendingMessage = model_.isSendingMessage();
    s.isBenchmarkingLocalModel = model_.isBenchmarkingLocalModel();
    s.selectedConversationSource =
        records::conversationSourceFromLenientText(model_.selectedConversationSource().toStdString());
    s.selectedVelmoraReplyPath = model_.selectedVelmoraReplyPath() == AppModel::VelmoraReplyPath::velmoraTolva
                                     ? chat::VelmoraReplyPath::velmoraTolva
                                     : chat::VelmoraReplyPath::localTolva;
    s.draft = model_.draft().toStdString();
    s.peopleConversationName = toOptional(model_.peopleConversationName());
    if (s.peopleConversationName && s.peopleConversationName->empty()) s.peopleConversationName.reset();
    const auto& priv = workspace_.privateState();
    s.personalization = priv.personalization ? &*priv.personalization : nullptr;
    s.personalizationSettings = assistant::personalizationSettingsFromJson(toJson(model_.personalizationSettings()));
    s.identity = assistant::identitySettingsFromJson(toJson(model_.assistantIdentitySettings())).value_or(
        assistant::AssistantIdentitySettings{});
    s.localModelStatus = modelStatus();
    s.hasSoloThread = workspace_.soloThreadId.has_value();
    s.privateMemoryAccessNotice = toOptional(model_.privateMemoryAccessNotice());
    for (const auto& highlight : model_.activeThinkingHighlights()) s.activeThinkingHighlights.push_back(highlight.toStdString());
    if (auto settings = inference::LocalRuntimeSettings::fromJSON(toJson(model_.localRuntimeSettings()))) {
        s.localRuntimeSettings = *settings;
    }
    const auto device = model_.deviceCapabilitySnapshot();
    s.deviceCapability = {device.value("memoryGB").toDouble(), device.value("availableStorageGB").toDouble()};
    s.localDataVault = priv.localDataVault ? &*priv.localDataVault : nullptr;
    // From the published records: the state is read for every text the views show.
    const auto benchmark = inference::LocalModelBenchmark::fromJSON(
        toJson(model_.modelBenchmarks().value(toQString(s.activeDescriptor().id))));
    s.hasVerifiedLocalReply = benchmark && benchmark->answersWith(s.localRuntimeSettings.summary());
    return s;
}

const chat::ChatState& ChatFacet::viewState() const {
    if (!viewState_) viewState_ = state();
    // What the workspace keeps without a change signal is read afresh; it costs nothing.
    auto& s = *viewState_;
    const auto& priv = workspace_.privateState();
    s.privateWorkspaceLoadAllowed = workspace_.privateWorkspaceLoadAllowed();
    s.hasSoloThread = workspace_.soloThreadId.has_value();
    s.personalization = priv.personalization ? &*priv.personalization : nullptr;
    s.localDataVault = priv.localDataVault ? &*priv.localDataVault : nullptr;
    return s;
}

const std::vector<records::ChatBubble>& ChatFacet::messagesValue() const { return *workspace_.privateState().messages; }
const std::vector<storage::LocalConversationSession>& ChatFacet::localSessionsValue() const {
    return *workspace_.privateState().localSessions;
}

bool ChatFacet::canSendMessages() const { return chat::canSendMessages(viewState()); }
QString ChatFacet::disabledSendMessage() const { return toQString(chat::disabledSendMessage(viewState())); }
bool ChatFacet::isComposerImageRequest() const { return chat::isComposerImageRequest(viewState()); }

QString ChatFacet::lastUserMessageText() const {
    const auto& messages = messagesValue();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->role == records::BubbleRole::user) return toQString(assistant::text::trimmed(it->text));
    }
    return {};
}

bool ChatFacet::canResendLastUserMessage() const {
    return !lastUserMessageText().isEmpty() && !model_.isSendingMessage() && canSendMessages();
}

QString ChatFacet::activeThreadLaneTitle() const { return toQString(chat::activeThreadLaneTitle(viewState())); }
QString ChatFacet::activeThreadLaneSubtitle() const { return toQString(chat::activeThreadLaneSubtitle(viewState())); }
QString ChatFacet::activeThreadLaneSystemImage() const { return toQString(chat::activeThreadLaneSystemImage(viewState())); }
QString ChatFacet::localTolvaAvailabilityLabel() const { return toQString(chat::localTolvaAvailabilityLabel(viewState())); }
QString ChatFacet::composerPlaceholder() const { return toQString(chat::composerPlaceholder(viewState())); }
QString ChatFacet::roomEngineSummary() const { return toQString(chat::roomEngineSummary(viewState())); }
QStringList ChatFacet::roomIdentityHighlights() const { return toQStringList(chat::roomIdentityHighlights(viewState())); }
QStringList ChatFacet::thinkingStatusHighlights() const { return toQStringList(chat::thinkingStatusHighlights(viewState())); }

namespace {
// Starters and lenses are offered only on the local reply path while a turn can start.
bool offersLocalHelp(const chat::ChatState& s) {
    return s.activeReplyPath() == chat::VelmoraReplyPath::localTolva && !s.isSendingMessage && chat::canSendMessages(s);
}
}  // namespace

QVariantList ChatFacet::localPlaygroundStarters() const {
    QVariantList list;
    if (!offersLocalHelp(viewState())) return list;
    for (const auto& starter : chat::LocalPlaygroundStarter::defaults()) list.push_back(starterVariant(starter));
    return list;
}

QVariantList ChatFacet::localReplyLenses() const {
    QVariantList list;
    if (!offersLocalHelp(viewState())) return list;
    for (const auto& lens : chat::LocalPlaygroundReplyLens::defaults()) list.push_back(lensVariant(lens));
    return list;
}

QVariant ChatFacet::activeLocalThreadMemoryState() const {
    const auto& s = viewState();
    if (s.activeReplyPath() != chat::VelmoraReplyPath::localTolva) return {};
    const auto id = model_.activeLocalSessionID().toStdString();
    for (const auto& session : localSessionsValue()) {
        if (session.id != id) continue;
        const auto badge = chat::LocalThreadMemoryDisplayState::make(chat::cleanedLocalConversationRecap(session.localRecap),
                                                                     session.localRecapAnchorMessageID);
        if (!badge) return {};
        return QVariantMap{{"kind", badge->kind == chat::LocalThreadMemoryDisplayState::Kind::recap ? "recap" : "boundary"},
                           {"title", toQString(badge->title)},
                           {"detail", toQString(badge->detail)},
                           {"preview", toQString(badge->preview)},
                           {"systemImageName", toQString(badge->systemImageName)},
                           {"allowsForget", badge->allowsForget}};
    }
    return {};
}

void ChatFacet::applyLocalPlaygroundStarter(const QString& id) {
    const auto s = state();
    if (!offersLocalHelp(s)) return;
    const auto starter = chat::offeredStarter(chat::LocalPlaygroundStarter::defaults(), id.toStdString());
    if (!starter) return;
    model_.setDraft(toQString(starter->prompt));
    setActiveStarter(starter);
}

void ChatFacet::reconcileLocalPlaygroundStarterDraft() {
    if (activeStarter_ && model_.draft().toStdString() != activeStarter_->prompt) setActiveStarter(std::nullopt);
}

void ChatFacet::applyLocalReplyLens(const QString& id) {
    if (!offersLocalHelp(state())) return;
    if (auto lens = chat::offeredLens(chat::LocalPlaygroundReplyLens::defaults(), id.toStdString())) {
        setActiveLens(std::move(lens));
    }
}

std::optional<chat::LocalPlaygroundReplyLens> ChatFacet::consumeActiveLocalReplyLensForNextLocalReply() {
    auto lens = state().activeReplyPath() == chat::VelmoraReplyPath::localTolva ? activeLens_ : std::nullopt;
    setActiveLens(std::nullopt);
    return lens;
}

void ChatFacet::setActiveLens(std::optional<chat::LocalPlaygroundReplyLens> lens) {
    activeLens_ = std::move(lens);
    model_.setActiveLocalReplyLens(activeLens_ ? QVariant(lensVariant(*activeLens_)) : QVariant());
}

void ChatFacet::setActiveStarter(std::optional<chat::LocalPlaygroundStarter> starter) {
    activeStarter_ = std::move(starter);
    model_.setActiveLocalPlaygroundStarter(activeStarter_ ? QVariant(starterVariant(*activeStarter_)) : QVariant());
}

void ChatFacet::setRecoveryState(std::optional<chat::LocalRecoveryState> recovery) {
    recoveryState_ = std::move(recovery);
    if (!recoveryState_) {
        model_.setLocalRecoveryState({});
        return;
    }
    model_.setLocalRecoveryState(QVariantMap{{"message", toQString(recoveryState_->message)},
                                             {"detail", toQString(recoveryState_->detail)},
                                             {"canRetryWithVelmora", recoveryState_->canRetryWithVelmora}});
}

void ChatFacet::setPeopleContextSource(std::shared_ptr<const chat::PeopleContextSource> source) {
    people_ = source ? std::move(source) : std::make_shared<chat::NoPeopleContext>();
}

void ChatFacet::clearTransientReplyState() {
    setActiveLens(std::nullopt);
    setRecoveryState(std::nullopt);
    workspace_.pendingRetryContent.reset();
    model_.setActiveThinkingSummary(QString());
    model_.setActiveThinkingHighlights({});
}

void ChatFacet::refreshLabels() {
    const auto s = state();
    model_.setProviderLabel(toQString(chat::defaultProviderLabel(s)));
    model_.setAssistantWarning(toQString(chat::assistantWarnings(s, s.hasSoloThread)));
}

void ChatFacet::setPersonalizationFlag(const QString& flag, bool enabled) {
    // The settings' own coding names the flags, so a flag is whatever it writes as a boolean.
    auto json = assistant::toJson(state().personalizationSettings);
    const auto key = flag.toStdString();
    const auto it = json.find(key);
    if (it == json.end() || !it->is_boolean()) return;
    *it = enabled;
    const auto settings = assistant::personalizationSettingsFromJson(json);
    model_.setPersonalizationSettings(toVariant(assistant::toJson(settings)).toMap());
    // The preferences keep the last value they could write; the published switch moves regardless.
    services_.personalizationSettingsStore->save(settings, platform::PreferenceWrite::soon);
    refreshLabels();
}

void ChatFacet::setLane(records::ConversationSource source, chat::VelmoraReplyPath path) {
    model_.setSelectedConversationSource(toQString(std::string(records::rawValue(source))));
    model_.setSelectedVelmoraReplyPath(path == chat::VelmoraReplyPath::velmoraTolva ? AppModel::VelmoraReplyPath::velmoraTolva
                                                                                  : AppModel::VelmoraReplyPath::localTolva);
}

void ChatFacet::publishMessages(std::vector<records::ChatBubble> messages) {
    ++publishGeneration_;
    openingThread_ = false;
    workspace_.publishMessages(std::move(messages));
}

}  // namespace velmora::app
