#include "app/worldmodel/world_model_facet.h"

#include "records/dates.h"
#include "worldmodel/consolidation_run.h"
#include "worldmodel/consolidation_scheduling.h"
#include "worldmodel/internet_date.h"
#include "worldmodel/personal_world_model_store.h"
#include "worldmodel/raw_values.h"

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"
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

void WorldModelFacet::modelPublished() {
    auto review = beliefReview(workspace_.privateState().personalWorldModel.get());
    if (review == review_) return;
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

bool WorldModelFacet::savePublished(const worldmodel::PersonalWorldModel& corrected) {
    try {
        services_.personalWorldModelStore->save(corrected);
    } catch (const std::exception&) {
        workspace_.surfacePrivateMemoryAccessFailure(true);
        return false;
    }
    workspace_.publishWorldModel(corrected);
    return true;
}

template <class Change>
void WorldModelFacet::correctBelief(Change change) {
    const auto& loaded = workspace_.privateState().personalWorldModel;
    if (loaded) {
        auto corrected = change(*loaded, now());
        // An unknown belief changes nothing, and nothing is written.
        if (!(corrected == *loaded)) savePublished(corrected);
    }
    workspace_.worldModelConsolidation().schedule(WorldModelConsolidation::Trigger::userCorrection);
}

void WorldModelFacet::applyPersonalBeliefVerdict(Verdict verdict, std::string_view beliefID) {
    correctBelief([&](const auto& model, auto at) { return worldmodel::withBeliefVerdict(model, verdict, beliefID, at); });
}

void WorldModelFacet::applyPersonalBeliefVerdict(const QString& verdict, const QString& beliefID) {
    if (const auto known = verdictNamed(verdict)) applyPersonalBeliefVerdict(*known, beliefID.toStdString());
}

void WorldModelFacet::markPersonalBeliefOutdated(const QString& beliefID) {
    const std::string id = beliefID.toStdString();
    correctBelief([&](const auto& model, auto at) { return worldmodel::withBeliefMarkedOutdated(model, id, at); });
}

void WorldModelFacet::forgetPersonalBeliefInterpretation(const QString& beliefID) {
    const std::string id = beliefID.toStdString();
    correctBelief([&](const auto& model, auto at) { return worldmodel::forgettingBeliefInterpretation(model, id, at); });
}

void WorldModelFacet::reviewPersonalWorldModelProposal(std::string_view proposalID, Verdict verdict) {
    const auto& loaded = workspace_.privateState().personalWorldModel;
    if (!loaded) return;
    auto result = worldmodel::PersonalWorldModelConsolidator::applyReviewedProposal(
        proposalID, verdict, *loaded, services_.localModelStore->activeDescriptor().id, now());
    // A proposal no longer parked leaves everything as it was, message included.
    if (result.model == *loaded) return;
    if (!savePublished(result.model)) return;
    model_.setWorldModelConsolidationMessage(toQString(worldmodel::reviewOutcomeMessage(verdict)));
}

void WorldModelFacet::reviewPersonalWorldModelProposal(const QString& proposalID, const QString& verdict) {
    if (const auto known = verdictNamed(verdict)) reviewPersonalWorldModelProposal(proposalID.toStdString(), *known);
}

}  // namespace velmora::app
