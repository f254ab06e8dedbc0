#include "app/workspace/world_model_consolidation.h"

#include "inference/local_gemma_bridge_service.h"
#include "records/dates.h"
#include "worldmodel/internet_date.h"

#include <QPointer>
#include <QTimer>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"

namespace velmora::app {
namespace scheduling = worldmodel::consolidation_scheduling;

namespace {

// The proposal generator's road to the on-device model: the controller's transport.
class BridgeAsking final : public worldmodel::LocalModelAsking {
public:
    explicit BridgeAsking(std::shared_ptr<inference::LocalGemmaBridgeService> bridge) : bridge_(std::move(bridge)) {}
    std::string ask(const worldmodel::LocalModelRequest& request, std::stop_token stop) override {
        return bridge_->runtimeDriver()
            ->send(request.content, request.conversationID, request.systemPrompt, request.extraContext, {}, std::move(stop))
            .text;
    }

private:
    std::shared_ptr<inference::LocalGemmaBridgeService> bridge_;
};

}  // namespace

WorldModelConsolidation::WorldModelConsolidation(AppModel& model, AppServices& services, WorkspaceFacet& workspace)
    : QObject(&workspace), model_(model), services_(services), workspace_(workspace) {
    auto bridge = services_.localGemmaService;
    generator_ = std::make_shared<worldmodel::LocalWorldModelProposalGenerator>(
        std::make_shared<BridgeAsking>(bridge), [bridge] { return bridge->isAvailable(); });
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!pending_) return;
        const auto trigger = *pending_;
        pending_.reset();
        perform(trigger, generation_);
    });
    // The user's own use of the model comes first.
    const auto stopWhenBusy = [this] {
        if (model_.isSendingMessage() || model_.isBenchmarkingLocalModel()) cancel();
    };
    connect(&model_, &AppModel::isSendingMessageChanged, this, stopWhenBusy);
    connect(&model_, &AppModel::isBenchmarkingLocalModelChanged, this, stopWhenBusy);
    connect(&workspace_, &WorkspaceFacet::privateStateDropped, this, &WorldModelConsolidation::cancel);
    connect(&workspace_, &WorkspaceFacet::signingOut, this, &WorldModelConsolidation::cancel);
    connect(&workspace_, &WorkspaceFacet::automaticBackgroundWorkStopped, this, &WorldModelConsolidation::cancel);
}

WorldModelConsolidation::~WorldModelConsolidation() {
    if (running_) running_->request_stop();
}

void WorldModelConsolidation::setProposalGenerator(
    std::shared_ptr<worldmodel::PersonalWorldModelProposalGenerating> generator) {
    generator_ = std::move(generator);
}

worldmodel::WorldModelFacetState WorldModelConsolidation::facetState() const {
    const auto& world = workspace_.privateState().personalWorldModel;
    return {[this](bool userRequested) { return workspace_.canStartBackgroundWork(userRequested); },
            workspace_.privateWorkspaceLoadAllowed(), !model_.privateMemoryAccessNotice().isNull(),
            world ? &*world : nullptr, services_.localGemmaService->isAvailable()};
}

void WorldModelConsolidation::cancel() {
    ++generation_;
    pending_.reset();
    timer_->stop();
    // The transport ends the request at once and frees itself for the next one.
    if (running_) running_->request_stop();
}

void WorldModelConsolidation::schedule(Trigger trigger, std::chrono::milliseconds debounce) {
    cancel();
    if (!worldmodel::consolidationGate(trigger, facetState(), records::currentDate())) return;
    pending_ = trigger;
    timer_->start(debounce);
}

QCoro::Task<> WorldModelConsolidation::perform(Trigger trigger, quint64 generation) {
    QPointer<WorldModelConsolidation> self(this);
    const auto ticket = worldmodel::consolidationGate(trigger, facetState(), records::currentDate());
    if (!ticket) co_return;
    std::stop_source stop;
    running_ = stop;
    model_.setIsConsolidatingPersonalWorldModel(true);
    const auto stale = [&] { return !self || stop.stop_requested() || generation != self->generation_; };

    std::optional<std::vector<worldmodel::WorldModelMutationProposal>> proposals;
    try {
        auto ask = runOnWorker([generator = generator_, snapshot = ticket->snapshot, ids = ticket->newEvidenceIDs,
                                token = stop.get_token()] {
            return generator->proposals(snapshot, ids, std::string(scheduling::kConversationID), token);
        });
        proposals = co_await ask;
    } catch (const std::exception&) {
        // The error itself is not shown.
    }
    if (!self) co_return;
    if (!proposals) {
        if (!stale()) model_.setWorldModelConsolidationMessage(QString::fromUtf8(scheduling::kPausedMessage.data()));
        finishRun();
        co_return;
    }
    // Dropped silently when cancelled, locked, with a private-memory notice, or when the model
    // is gone or another owner's.
    if (!worldmodel::consolidationAnswerApplies(*ticket, stale(), facetState())) {
        finishRun();
        co_return;
    }
    // Consolidated on the writer into the model as the writes before it left it, not into the
    // snapshot the model was shown: corrections made while it answered survive. Whole seconds,
    // as the store keeps them: what is published equals what a reload reads.
    auto message = std::make_shared<std::optional<std::string>>();
    auto consolidate = [ticket = *ticket, proposals = std::move(*proposals), message,
                        version = services_.localModelStore->activeDescriptor().id,
                        at = worldmodel::wholeSeconds(records::currentDate())](
                           const worldmodel::PersonalWorldModel& latest) -> std::optional<worldmodel::PersonalWorldModel> {
        auto result = worldmodel::consolidatedAnswer(ticket, proposals, latest, version, at);
        if (!result) return std::nullopt;  // nothing changed: no save, the message stays
        *message = worldmodel::consolidationOutcomeMessage(*result);
        return std::move(result->model);
    };
    std::shared_ptr<const worldmodel::PersonalWorldModel> published;
    bool failed = false;
    try {
        auto write = workspace_.writeWorldModel(ticket->snapshot.ownerKey, WorkspaceFacet::WorldModelSave::always,
                                                std::move(consolidate));
        published = co_await write;
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        if (!stale()) model_.setWorldModelConsolidationMessage(QString::fromUtf8(scheduling::kPausedMessage.data()));
    } else if (published) {
        model_.setWorldModelConsolidationMessage(*message ? QString::fromStdString(**message) : QString());
    }
    finishRun();
}

void WorldModelConsolidation::finishRun() {
    running_.reset();
    model_.setIsConsolidatingPersonalWorldModel(false);
    Q_EMIT runFinished();
}

}  // namespace velmora::app
