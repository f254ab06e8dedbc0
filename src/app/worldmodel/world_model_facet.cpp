#include "app/worldmodel/world_model_facet.h"

#include "records/dates.h"
#include "worldmodel/consolidation_run.h"
#include "worldmodel/consolidation_scheduling.h"
#include "worldmodel/internet_date.h"
#include "worldmodel/personal_world_model_store.h"
#include "worldmodel/raw_values.h"

#include <QCoroTimer>
#include <QPointer>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "app/workspace/world_model_consolidation.h"

namespace velmora::app {
namespace {

std::optional<worldmodel::PersonalBeliefUserVerdict> verdictNamed(const QString& name) {
    return worldmodel::fromRawValue<worldmodel::PersonalBeliefUserVerdict>(name.toStdString());
}

// Whole seconds, as the store keeps them: what is published equals what a reload reads.
worldmodel::Date now() { return worldmodel::wholeSeconds(records::currentDate()); }

}  // namespace

WorldModelFacet::WorldModelFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace)
    : QObject(&model), model_(model), services_(services), workspace_(workspace) {
    connect(&model_, &AppModel::personalWorldModelChanged, this, &WorldModelFacet::modelPublished);
    modelPublished();
}

void WorldModelFacet::modelPublished() { QCoro::connect(refreshReview(), this, [] {}); }

// The explanations look up their evidence, one record per vault document: picked on a worker from
// the published snapshot, shown unless a newer model was published meanwhile.
QCoro::Task<> WorldModelFacet::refreshReview() {
    const quint64 generation = ++reviewGeneration_;
    auto published = workspace_.sharedWorldModel();
    BeliefReview review;
    if (published) {
        QPointer<WorldModelFacet> self(this);
        ++pendingReviews_;
        auto pick = runOnWorker([published = std::move(published)] { return beliefReview(published.get()); });
        review = co_await pick;
        if (!self) co_return;
        --pendingReviews_;
        if (generation != reviewGeneration_) co_return;
    }
    if (review == review_) co_return;
    review_ = std::move(review);
    Q_EMIT reviewChanged();
}

QVariantList WorldModelFacet::reviewBeliefs() const {
    QVariantList out;
    for (const auto& belief : review_.beliefs) {
        QVariantList sections;
        for (const auto& section : belief.sections) {
            sections.push_back(QVariantMap{{QStringLiteral("title"), toQString(section.title)},
                                           {QStringLiteral("items"), toQStringList(section.items)}});
        }
        out.push_back(QVariantMap{{QStringLiteral("id"), toQString(belief.id)},
                                  {QStringLiteral("claim"), toQString(belief.claim)},
                                  {QStringLiteral("sections"), sections}});
    }
    return out;
}

QVariantList WorldModelFacet::reviewProposals() const {
    QVariantList out;
    for (const auto& proposal : review_.proposals) {
        out.push_back(QVariantMap{{QStringLiteral("id"), toQString(proposal.id)},
                                  {QStringLiteral("headline"), toQString(proposal.headline)},
                                  {QStringLiteral("reason"), toQString(proposal.reason)}});
    }
    return out;
}

QStringList WorldModelFacet::learnedLines() const { return toQStringList(review_.learnedLines); }

// Handed to the world model's one writer, which applies it to the latest model off the main
// thread, saves and publishes it; a failed save raises the private-memory alert and leaves the
// published model as it was.
QCoro::Task<bool> WorldModelFacet::write(WorkspaceFacet::WorldModelSave save, WorkspaceFacet::WorldModelChange change) {
    const auto& loaded = workspace_.privateState().personalWorldModel;
    if (!loaded) co_return false;
    QPointer<WorldModelFacet> self(this);
    try {
        auto write = workspace_.writeWorldModel(loaded->ownerKey, save, std::move(change));
        co_return (co_await write) != nullptr;
    } catch (const std::exception&) {
        if (self) workspace_.surfacePrivateMemoryAccessFailure(true);
    }
    co_return false;
}

// A correction that changes nothing (an unknown belief) still saves and publishes the model; a
// consolidation is asked for in every case.
void WorldModelFacet::correctBelief(WorkspaceFacet::WorldModelChange change) {
    start(write(WorkspaceFacet::WorldModelSave::always, std::move(change)));
    workspace_.worldModelConsolidation().schedule(WorldModelConsolidation::Trigger::userCorrection);
}

void WorldModelFacet::start(QCoro::Task<bool> task) {
    ++pendingWrites_;
    QCoro::connect(std::move(task), this, [this](bool) { --pendingWrites_; });
}

QCoro::Task<> WorldModelFacet::settleWrites() {
    QPointer<WorldModelFacet> self(this);
    while (self && (self->pendingWrites_ > 0 || self->pendingReviews_ > 0)) {
        auto writes = self->workspace_.settleWorldModelWrites();
        co_await writes;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
}

void WorldModelFacet::applyPersonalBeliefVerdict(Verdict verdict, std::string_view beliefID) {
    correctBelief([verdict, id = std::string(beliefID), at = now()](const auto& model) {
        return std::optional(worldmodel::withBeliefVerdict(model, verdict, id, at));
    });
}

void WorldModelFacet::applyPersonalBeliefVerdict(const QString& verdict, const QString& beliefID) {
    if (const auto known = verdictNamed(verdict)) applyPersonalBeliefVerdict(*known, beliefID.toStdString());
}

void WorldModelFacet::markPersonalBeliefOutdated(const QString& beliefID) {
    correctBelief([id = beliefID.toStdString(), at = now()](const auto& model) {
        return std::optional(worldmodel::withBeliefMarkedOutdated(model, id, at));
    });
}

void WorldModelFacet::forgetPersonalBeliefInterpretation(const QString& beliefID) {
    correctBelief([id = beliefID.toStdString(), at = now()](const auto& model) {
        return std::optional(worldmodel::forgettingBeliefInterpretation(model, id, at));
    });
}

void WorldModelFacet::reviewPersonalWorldModelProposal(std::string_view proposalID, Verdict verdict) {
    // A proposal no longer parked leaves everything as it was, message included.
    auto review = [id = std::string(proposalID), verdict, version = services_.localModelStore->activeDescriptor().id,
                   at = now()](const worldmodel::PersonalWorldModel& latest) -> std::optional<worldmodel::PersonalWorldModel> {
        auto result = worldmodel::PersonalWorldModelConsolidator::applyReviewedProposal(id, verdict, latest, version, at);
        if (result.model == latest) return std::nullopt;
        return std::move(result.model);
    };
    auto reviewed = [](QPointer<WorldModelFacet> self, QCoro::Task<bool> written, Verdict verdict) -> QCoro::Task<bool> {
        const bool changed = co_await written;
        if (self && changed) self->model_.setWorldModelConsolidationMessage(toQString(worldmodel::reviewOutcomeMessage(verdict)));
        co_return changed;
    };
    start(reviewed(this, write(WorkspaceFacet::WorldModelSave::always, std::move(review)), verdict));
}

void WorldModelFacet::reviewPersonalWorldModelProposal(const QString& proposalID, const QString& verdict) {
    if (const auto known = verdictNamed(verdict)) reviewPersonalWorldModelProposal(proposalID.toStdString(), *known);
}

}  // namespace velmora::app
