#include "app/chat/engine_preload.h"

#include <QCoroTask>
#include <QPointer>
#include <QThreadPool>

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

struct PreloadInput {
    assistant::PersonalizationSnapshot snapshot;
    assistant::PersonalizationSettings settings;
    records::ConversationSource source = records::ConversationSource::privateTolva;
    records::AssistantResident resident{};
    records::AssistantMemoryPolicy memoryPolicy{};
    chat::LocalRuntimePromptModel promptModel;
};

// On a worker: the prompt's stable part, then the load. False when nothing was loaded; a failure is logged.
bool preloadEngine(const PreloadInput& input, inference::PrivateInferenceXPCTransport& transport, std::stop_token stop) {
    // Without the service program the first turn says so; nothing to log here.
    if (!transport.runtimeAvailable()) return false;
    try {
        const auto prefix = chat::stableLocalSystemPromptPrefix(
            {input.snapshot, input.settings, input.source, input.resident, input.memoryPolicy}, input.promptModel);
        return transport.preload(prefix, std::move(stop));
    } catch (const std::exception& error) {
        qInfo("The private model was not loaded ahead of the first turn: %s", error.what());
        return false;
    }
}

QCoro::Task<> runPreload(QPointer<EnginePreload> self, std::function<bool()> work,
                         std::function<void(EnginePreload&, bool)> apply) {
    const bool loaded = co_await runOnWorker(std::move(work));
    if (self) apply(*self, loaded);
}

}  // namespace

EnginePreload::EnginePreload(AppModel& model, AppServices& services, WorkspaceFacet& workspace, ChatFacet& chat)
    : QObject(&chat), model_(model), services_(services), workspace_(workspace), chat_(chat) {
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(kDefaultIdleDelay);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        const auto ready = readyModel();
        if (ready && idle() && doneModel_ != ready && !runningModel_) begin(*ready);
    });
    // chatStateChanged follows the phase, the personalization (dropped on a lock), the model's status
    // and the turns; the other jobs that use the model are watched apart.
    connect(&chat_, &ChatFacet::chatStateChanged, this, &EnginePreload::reconsider);
    for (auto signal : {&AppModel::isGeneratingLocalImageChanged, &AppModel::isConsolidatingPersonalWorldModelChanged}) {
        connect(&model_, signal, this, &EnginePreload::reconsider);
    }
    connect(&workspace_, &WorkspaceFacet::privateStateDropped, this, &EnginePreload::reconsider);
}

EnginePreload::~EnginePreload() {
    if (runningStop_) runningStop_->request_stop();
}

void EnginePreload::setIdleDelay(std::chrono::milliseconds delay) { idleTimer_.setInterval(delay); }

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

void EnginePreload::reconsider() {
    const auto ready = readyModel();
    if (!ready) {
        // A lock, sign-out or a model no longer there: what was loaded goes with the connection.
        idleTimer_.stop();
        stopRunning();
        doneModel_.reset();
        if (!runningModel_) setState(State::idle);
        return;
    }
    if (runningModel_) {
        if (runningModel_ != ready) stopRunning();
        return;
    }
    if (doneModel_ == ready) return;
    if (model_.isSendingMessage()) {
        // The turn loads the model itself.
        idleTimer_.stop();
        doneModel_ = ready;
        return;
    }
    if (!idle()) {
        idleTimer_.stop();
        setState(State::idle);
        return;
    }
    if (!idleTimer_.isActive()) {
        idleTimer_.start();
        setState(State::waiting);
    }
}

void EnginePreload::begin(const std::string& modelID) {
    const auto s = chat_.state();
    if (!s.personalization) return;
    PreloadInput input{*s.personalization,
                       s.personalizationSettings,
                       s.selectedConversationSource,
                       s.identity.resident,
                       s.identity.memoryPolicy,
                       {s.activeDescriptor(), s.localRuntimeSettings.contextWindowTokens, s.deviceCapability.memoryGB}};
    auto stop = std::make_shared<std::stop_source>();
    runningStop_ = stop;
    runningModel_ = modelID;
    ++started_;
    setState(State::running);
    auto transport = services_.localGemmaService->runtimeDriver();
    auto work = [input = std::move(input), transport, stop] { return preloadEngine(input, *transport, stop->get_token()); };
    auto apply = [stop, modelID](EnginePreload& self, bool loaded) {
        if (self.runningStop_ != stop) return;
        self.runningStop_.reset();
        self.runningModel_.reset();
        // A stopped load is not done: the workspace or the model it was for has gone.
        if (!stop->stop_requested()) self.doneModel_ = modelID;
        self.setState(loaded && !stop->stop_requested() ? State::loaded : State::notLoaded);
        self.reconsider();
    };
    QCoro::connect(runPreload(QPointer<EnginePreload>(this), std::move(work), std::move(apply)), this, [] {});
}

void EnginePreload::stopRunning() {
    if (!runningStop_) return;
    // Stopping drops the service connection, which is not done on the main thread.
    QThreadPool::globalInstance()->start([stop = runningStop_] { stop->request_stop(); });
}

void EnginePreload::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    Q_EMIT stateChanged();
}

}  // namespace velmora::app
