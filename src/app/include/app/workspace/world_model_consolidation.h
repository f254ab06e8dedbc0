#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

#include "worldmodel/consolidation_scheduling.h"
#include "worldmodel/proposal_generator.h"

#include <QCoroTask>
#include <QObject>

class QTimer;

namespace velmora::app {

class AppModel;
class AppServices;
class WorkspaceFacet;

// Keeps the open workspace's world model consolidated. A request waits out its debounce and
// replaces any earlier one still waiting, so a burst of saved turns asks for one run; the run
// asks the on-device model on a worker, then saves and publishes what changed. A private turn
// or benchmark that starts, the lock, signing out and switching automatic work off stop a
// waiting or running consolidation, so the model is free for the user at once.
class WorldModelConsolidation final : public QObject {
    Q_OBJECT

public:
    using Trigger = worldmodel::PersonalWorldModelConsolidationTrigger;
    static constexpr std::chrono::milliseconds kDebounce{
        worldmodel::consolidation_scheduling::kDebounceNanoseconds / 1'000'000};

    WorldModelConsolidation(AppModel& model, AppServices& services, WorkspaceFacet& workspace);
    ~WorldModelConsolidation() override;

    // Does nothing when the gate is closed now; it is checked again when the run starts.
    void schedule(Trigger trigger, std::chrono::milliseconds debounce = kDebounce);
    // The waiting or running consolidation ends without changing anything.
    void cancel();
    bool hasPendingRun() const { return pending_.has_value(); }

    // The generator over the on-device model unless replaced (tests).
    void setProposalGenerator(std::shared_ptr<worldmodel::PersonalWorldModelProposalGenerating> generator);

Q_SIGNALS:
    // A started run ended, whatever its outcome.
    void runFinished();

private:
    worldmodel::WorldModelFacetState facetState() const;
    QCoro::Task<> perform(Trigger trigger, quint64 generation);
    void finishRun();

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    std::shared_ptr<worldmodel::PersonalWorldModelProposalGenerating> generator_;
    QTimer* timer_ = nullptr;
    std::optional<Trigger> pending_;
    // Bumped by every schedule and cancel: a run of an older generation is stale.
    quint64 generation_ = 0;
    std::optional<std::stop_source> running_;
};

}  // namespace velmora::app
