#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <string_view>

#include <QCoroTask>

#include "app/workspace/workspace_facet.h"
#include "app/worldmodel/belief_review.h"
#include "worldmodel/personal_belief.h"

namespace velmora::app {

class AppModel;
class AppServices;
class WorkspaceFacet;

// The user's corrections of the personal world model and the review of what consolidation
// parked. Reached as appModel.worldModel; the model itself and the consolidation message are
// published on AppModel (personalWorldModel, worldModelConsolidationMessage). Every correction
// is saved before it is published, off the main thread: a failed save raises the private-memory
// alert and leaves the published model as it was.
class WorldModelFacet final : public QObject {
    Q_OBJECT
    // The belief review card: each belief {id, claim, sections: [{title, items}]}, each
    // proposal {id, headline, reason}, and the learned lines ("• " and the summary).
    Q_PROPERTY(QVariantList reviewBeliefs READ reviewBeliefs NOTIFY reviewChanged)
    Q_PROPERTY(QVariantList reviewProposals READ reviewProposals NOTIFY reviewChanged)
    Q_PROPERTY(QStringList learnedLines READ learnedLines NOTIFY reviewChanged)
    Q_PROPERTY(bool showsBeliefReview READ showsBeliefReview NOTIFY reviewChanged)

public:
    using Verdict = worldmodel::PersonalBeliefUserVerdict;

    WorldModelFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace);

    QVariantList reviewBeliefs() const;
    QVariantList reviewProposals() const;
    QStringList learnedLines() const;
    bool showsBeliefReview() const { return review_.shown(); }
    const BeliefReview& review() const { return review_; }

    void applyPersonalBeliefVerdict(Verdict verdict, std::string_view beliefID);
    void reviewPersonalWorldModelProposal(std::string_view proposalID, Verdict verdict);

    // As the views call them, by the verdict's stored name ("accurate", "partlyAccurate",
    // "inaccurate", "unsure", "notForMe"); an unknown name does nothing.
    Q_INVOKABLE void applyPersonalBeliefVerdict(const QString& verdict, const QString& beliefID);
    Q_INVOKABLE void markPersonalBeliefOutdated(const QString& beliefID);
    Q_INVOKABLE void forgetPersonalBeliefInterpretation(const QString& beliefID);
    Q_INVOKABLE void reviewPersonalWorldModelProposal(const QString& proposalID, const QString& verdict);

    // Resolves once every correction and review asked so far is saved and published, and the
    // review card shows the model published last (tests).
    QCoro::Task<> settleWrites();

Q_SIGNALS:
    void reviewChanged();

private:
    // A change of the world model through its writer; false when it was not published (a failed
    // save raised the alert).
    QCoro::Task<bool> write(WorkspaceFacet::WorldModelSave save, WorkspaceFacet::WorldModelChange change);
    void start(QCoro::Task<bool> task);
    // A belief correction: handed to the writer, then a run asked for.
    void correctBelief(WorkspaceFacet::WorldModelChange change);
    void modelPublished();
    QCoro::Task<> refreshReview();

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    BeliefReview review_;
    int pendingWrites_ = 0;
    int pendingReviews_ = 0;
    // Bumped by every publication: a review picked for an older model is not shown.
    quint64 reviewGeneration_ = 0;
};

}  // namespace velmora::app
