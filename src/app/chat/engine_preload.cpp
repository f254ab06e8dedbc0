#include "app/chat/engine_preload.h"

#include <QCoroTask>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/chat/runtime_prompt.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"

namespace velmora::app {

namespace {

// Start-up work (the stored workspace, the indexes of the first turn) settles first.
constexpr std::chrono::milliseconds kDefaultIdleDelay{2000};
// After a turn or a change: long enough for the signals of one change to arrive together.
constexpr std::chrono::milliseconds kSettleDelay{250};

}  // namespace

EnginePreload::EnginePreload(AppModel& model, AppServices& services, WorkspaceFacet& workspace, ChatFacet& chat)
    : QObject(&chat), model_(model), services_(services), workspace_(workspace), chat_(chat), idleDelay_(kDefaultIdleDelay) {
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        const auto ready = readyModel();
        if (ready && idle() && stale_ && !runningModel_) begin(*ready);
    });
    // chatStateChanged follows the phase, the personalization (dropped on a lock), the model's status
    // and the turns; the other jobs that use the model are watched apart.
    connect(&chat_, &ChatFacet::chatStateChanged, this, &EnginePreload::reconsider);
    for (auto signal : {&AppModel::isGeneratingLocalImageChanged, &AppModel::isConsolidatingPersonalWorldModelChanged}) {
        connect(&model_, signal, this, &EnginePreload::reconsider);
    }
    // What the next turn's prompt reads (the draft, which changes with each key, is not).
    for (auto signal : {&AppModel::messagesChanged, &AppModel::isSendingMessageChanged,
                        &AppModel::activeLocalSessionIDChanged, &AppModel::localSessionsChanged,
                        &AppModel::personalizationChanged, &AppModel::personalizationSettingsChanged,
                        &AppModel::assistantIdentitySettingsChanged, &AppModel::localRuntimeSettingsChanged,
                        &AppModel::localDataVaultChanged, &AppModel::personalWorldModelChanged,
                        &AppModel::activeLocalReplyLensChanged, &AppModel::selectedConversationSourceChanged,
                        &AppModel::selectedVelmoraReplyPathChanged, &AppModel::deviceCapabilitySnapshotChanged}) {
        connect(&model_, signal, this, &EnginePreload::changed);
    }
    connect(&workspace_, &WorkspaceFacet::privateStateDropped, this, &EnginePreload::reconsider);
}

EnginePreload::~EnginePreload() {
    if (runningStop_) runningStop_->request_stop();
}

void EnginePreload::setIdleDelay(std::chrono::milliseconds delay) {
    idleDelay_ = delay;
    if (idleTimer_.isActive()) idleTimer_.start(warmModel_ ? std::min(delay, kSettleDelay) : delay);
}

std::optional<std::string> EnginePreload::preloadedPrefix() const {
    if (!done_) return std::nullopt;
    return done_->second;
}

std::optional<std::string> EnginePreload::readyModel() const {
    // Published values only: this runs on every change of the chat's state.
    const auto status = model_.localModelStatus();
    if (!model_.hasOpenWorkspace() || !workspace_.privateWorkspaceLoadAllowed() ||
        !workspace_.privateState().personalization || status.value(QStringLiteral("kind")).toString() != u"ready") {
        return std::nullopt;
    }
    return status.value(QStringLiteral("modelID")).toString().toStdString();
}

bool EnginePreload::idle() const {
    return !chat_.turnInProgress() && !model_.isSendingMessage() && !model_.isBenchmarkingLocalModel() &&
           !model_.isGeneratingLocalImage() && !model_.isConsolidatingPersonalWorldModel();
}

void EnginePreload::changed() {
    stale_ = true;
    reconsider();
}

void EnginePreload::reconsider() {
    const auto ready = readyModel();
    if (!ready) {
        // A lock, sign-out or a model no longer there: what was loaded goes with the connection.
        idleTimer_.stop();
        stopRunning();
        done_.reset();
        warmModel_.reset();
        stale_ = true;
        if (!runningModel_) setState(State::idle);
        return;
    }
    if (runningModel_) {
        if (runningModel_ != ready) stopRunning();
        return;
    }
    if (done_ && done_->first != *ready) done_.reset();
    if (warmModel_ != ready) warmModel_.reset();
    if (model_.isSendingMessage()) {
        // The turn loads the model itself, and its prompt and reply take the cache's place.
        idleTimer_.stop();
        warmModel_ = ready;
        done_.reset();
        stale_ = true;
        setState(State::idle);
        return;
    }
    if (!idle()) {
        idleTimer_.stop();
        setState(State::idle);
        return;
    }
    if (!stale_ || idleTimer_.isActive()) return;
    idleTimer_.start(warmModel_ ? std::min(idleDelay_, kSettleDelay) : idleDelay_);
    setState(State::waiting);
}

void EnginePreload::begin(const std::string& modelID) {
    stale_ = false;
    auto stop = std::make_shared<std::stop_source>();
    runningStop_ = stop;
    runningModel_ = modelID;
    setState(State::running);
    QCoro::connect(run(modelID, std::move(stop)), this, [] {});
}

QCoro::Task<> EnginePreload::run(std::string modelID, std::shared_ptr<std::stop_source> stop) {
    QPointer<EnginePreload> self(this);
    auto transport = services_.localGemmaService->runtimeDriver();
    auto prefixWork = co_await chat_.nextLocalTurnPromptPrefix();
    if (!self) co_return;
    if (!prefixWork || stop->stop_requested()) {
        finish(stop, State::notLoaded);
        co_return;
    }
    // The prompt start is put together on a worker, as a turn's prompt is.
    auto assemble = [prefixWork = std::move(prefixWork), transport]() -> std::optional<std::string> {
        // Without the service program the turn says so; nothing to log here.
        if (!transport->runtimeAvailable()) return std::nullopt;
        try {
            return prefixWork();
        } catch (const std::exception& error) {
            qInfo("The next private turn's prompt was not put together ahead: %s", error.what());
            return std::nullopt;
        }
    };
    auto prefix = co_await runOnWorker(std::move(assemble));
    if (!self) co_return;
    if (!prefix || stop->stop_requested()) {
        finish(stop, State::notLoaded);
        co_return;
    }
    if (!idle()) {
        // A turn or another job began meanwhile; its end asks again.
        stale_ = true;
        finish(stop, State::idle);
        co_return;
    }
    if (done_ && *done_ == std::pair(modelID, *prefix)) {
        finish(stop, warmModel_ == modelID ? State::loaded : State::notLoaded);
        co_return;
    }
    ++started_;
    auto load = [transport, text = *prefix, token = stop->get_token()] {
        try {
            return transport->preload(text, token);
        } catch (const std::exception& error) {
            qInfo("The private model was not loaded ahead of the next turn: %s", error.what());
            return false;
        }
    };
    const bool loaded = co_await runOnWorker(std::move(load));
    if (!self || runningStop_ != stop) co_return;
    // A stopped load is not done: the workspace or the model it was for has gone. A failed one is not
    // tried again for the same prompt.
    if (!stop->stop_requested()) {
        done_.emplace(modelID, std::move(*prefix));
        if (loaded) warmModel_ = modelID;
    }
    finish(stop, loaded && !stop->stop_requested() ? State::loaded : State::notLoaded);
}

void EnginePreload::finish(const std::shared_ptr<std::stop_source>& stop, State state) {
    if (runningStop_ != stop) return;
    runningStop_.reset();
    runningModel_.reset();
    setState(state);
    reconsider();
}

void EnginePreload::stopRunning() {
    if (!runningStop_) return;
    // Stopping drops the service connection, which is not done on the main thread.
    workerPool()->start([stop = runningStop_] { stop->request_stop(); });
}

void EnginePreload::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    Q_EMIT stateChanged();
}

}  // namespace velmora::app
