// The profile page's belief review: what the card selects from a world model, and the user's
// corrections and proposal reviews, saved before they are published.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "records/dates.h"
#include "worldmodel/internet_date.h"
#include "worldmodel/personal_world_model_store.h"

#include "../chat/chat_test_fixture.h"
#include "app/workspace/world_model_consolidation.h"
#include "app/worldmodel/world_model_facet.h"

namespace velmora::app::test {
namespace {

namespace fs = std::filesystem;
using worldmodel::PersonalBelief;
using worldmodel::PersonalBeliefStatus;
using worldmodel::PersonalWorldModel;
using worldmodel::WorldModelMutationProposal;
using Verdict = worldmodel::PersonalBeliefUserVerdict;

worldmodel::Date onDay(int d) { return worldmodel::Date{} + std::chrono::hours(24 * (20000 + d)); }

PersonalBelief storedBelief(std::string id, int updatedDay, PersonalBeliefStatus status = PersonalBeliefStatus::supported) {
    PersonalBelief b;
    b.id = id;
    b.subjectEntityID = "entity:self";
    b.predicate = "likes";
    b.claim = "Claim " + id;
    b.status = status;
    b.confidence = 0.6;
    b.firstObservedAt = onDay(0);
    b.lastUpdatedAt = onDay(updatedDay);
    return b;
}

WorldModelMutationProposal parkedProposal(std::string id) {
    WorldModelMutationProposal p;
    p.id = id;
    p.operation = worldmodel::WorldModelMutationOperation::createBelief;
    p.reason = "Reason " + id;
    p.requiresUserConfirmation = true;
    p.evidenceIDs = {"said"};
    p.confidence = 0.9;
    p.provenance = {"local-consolidation", "living-world-model-v1", "local-runtime"};
    p.timestamp = onDay(1);
    return p;
}

std::vector<std::string> reviewedIDs(const BeliefReview& review) {
    std::vector<std::string> ids;
    for (const auto& b : review.beliefs) ids.push_back(b.id);
    return ids;
}

TEST(BeliefReviewSelection, PicksTheNewestCurrentBeliefsTheFirstProposalsAndLearnedLines) {
    auto base = PersonalWorldModel::empty("owner", onDay(0));
    struct Case {
        const char* name;
        std::function<void(PersonalWorldModel&)> build;
        std::vector<std::string> beliefs;
        std::vector<std::string> proposals;  // headlines
        std::vector<std::string> learned;
    };
    const std::vector<Case> cases{
        {"nothing to review", [](auto&) {}, {}, {}, {}},
        {"newest three, ties in stored order",
         [](auto& m) {
             m.beliefs = {storedBelief("a", 1), storedBelief("b", 5), storedBelief("c", 3), storedBelief("d", 5), storedBelief("e", 2)};
         },
         {"b", "d", "c"}, {}, {}},
        {"outdated, superseded and rejected beliefs are left out",
         [](auto& m) {
             auto rejected = storedBelief("r", 9);
             rejected.userVerdict = Verdict::notForMe;
             m.beliefs = {storedBelief("o", 9, PersonalBeliefStatus::outdated), storedBelief("s", 9, PersonalBeliefStatus::superseded),
                          rejected, storedBelief("kept", 1)};
         },
         {"kept"}, {}, {}},
        {"first two proposals with their headlines",
         [](auto& m) {
             auto withEvent = parkedProposal("p1");
             withEvent.event = worldmodel::WorldModelEventDraft{};
             withEvent.event->title = "Event title";
             withEvent.episode = worldmodel::WorldModelEpisodeDraft{};
             withEvent.episode->title = "Episode title";
             m.pendingConsolidationProposals = std::vector{withEvent, parkedProposal("p2"), parkedProposal("p3")};
         },
         {}, {"Episode title", "Tolva found a connection that needs your read."}, {}},
        {"first three learned summaries, bulleted",
         [](auto& m) {
             m.consolidationCheckpoint = worldmodel::PersonalWorldModelConsolidationCheckpoint{};
             m.consolidationCheckpoint->latestLearnedSummaries = {"one", "two", "three", "four"};
         },
         {}, {}, {"\u2022 one", "\u2022 two", "\u2022 three"}},
    };
    for (const auto& c : cases) {
        auto model = base;
        c.build(model);
        const auto review = beliefReview(&model);
        EXPECT_EQ(reviewedIDs(review), c.beliefs) << c.name;
        std::vector<std::string> headlines;
        for (const auto& p : review.proposals) headlines.push_back(p.headline);
        EXPECT_EQ(headlines, c.proposals) << c.name;
        EXPECT_EQ(review.learnedLines, c.learned) << c.name;
        EXPECT_EQ(review.shown(), !(c.beliefs.empty() && c.proposals.empty() && c.learned.empty())) << c.name;
    }
    EXPECT_FALSE(beliefReview(nullptr).shown());
}

TEST(BeliefReviewSelection, HeadlinesTakeTheFirstDraftThatExists) {
    auto p = parkedProposal("p");
    EXPECT_EQ(proposalHeadline(p), "Tolva found a connection that needs your read.");
    p.entity = worldmodel::WorldModelEntityDraft{};
    p.entity->canonicalName = "Mira";
    EXPECT_EQ(proposalHeadline(p), "Mira");
    p.event = worldmodel::WorldModelEventDraft{};
    p.event->title = "Harbour walk";
    EXPECT_EQ(proposalHeadline(p), "Harbour walk");
    p.episode = worldmodel::WorldModelEpisodeDraft{};
    p.episode->title = "New job";
    EXPECT_EQ(proposalHeadline(p), "New job");
    p.belief = worldmodel::WorldModelBeliefDraft{};
    p.belief->claim = "Likes early walks";
    EXPECT_EQ(proposalHeadline(p), "Likes early walks");
}

TEST(BeliefReviewSelection, ExplanationSectionsKeepTheirFirstThreeItems) {
    auto model = PersonalWorldModel::empty("owner", onDay(0));
    auto b = storedBelief("b", 1);
    for (int i = 0; i < 5; ++i) {
        worldmodel::PersonalEvidence e;
        e.id = "e" + std::to_string(i);
        e.sourceID = "notes";
        e.content = "Said " + std::to_string(i);
        e.evidenceType = worldmodel::PersonalEvidenceType::userStatement;
        e.ingestedAt = onDay(1);
        e.confidence = 0.9;
        model.evidence.push_back(e);
        b.evidenceForIDs.push_back(e.id);
    }
    model.beliefs = {b};
    const auto review = beliefReview(&model);
    ASSERT_EQ(review.beliefs.size(), 1u);
    ASSERT_FALSE(review.beliefs[0].sections.empty());
    EXPECT_EQ(review.beliefs[0].sections[0].title, "You explicitly said");
    EXPECT_EQ(review.beliefs[0].sections[0].items, (std::vector<std::string>{"Said 0", "Said 1", "Said 2"}));
}

class WorldModelCorrections : public ::testing::Test {
protected:
    void SetUp() override {
        c.open(true, false);
        auto model = PersonalWorldModel::empty(owner(), onDay(0));
        worldmodel::PersonalEvidence said;
        said.id = "said";
        said.sourceID = "chat";
        said.evidenceType = worldmodel::PersonalEvidenceType::userStatement;
        said.content = "I walk by the harbour before work.";
        said.provenance = {"vault-document", "record-said"};
        said.ingestedAt = onDay(1);
        said.confidence = 0.9;
        model.evidence = {said};
        worldmodel::PersonalEntity self;
        self.id = "entity:self";
        self.type = worldmodel::PersonalEntityType::selfEntity;
        self.canonicalName = "Me";
        model.entities = {self};
        model.beliefs = {storedBelief("walks", 3), storedBelief("tea", 2), storedBelief("city", 1)};
        auto parked = parkedProposal("p1");
        parked.belief = worldmodel::WorldModelBeliefDraft{"b-new", "entity:self", "likes", "Likes harbour walks", {}};
        model.pendingConsolidationProposals = std::vector{parked, parkedProposal("p2")};
        model.consolidationCheckpoint = worldmodel::PersonalWorldModelConsolidationCheckpoint{};
        model.consolidationCheckpoint->pendingReviewCount = 2;
        store().save(model);
        c.facet().publishWorldModel(model);
        settle();
    }
    std::string owner() const { return c.facet().sessionOwnerKeys().front(); }
    void settle() const { runTask(facet().settleWrites()); }
    worldmodel::PersonalWorldModelStore& store() const { return *c.services().personalWorldModelStore; }
    WorldModelFacet& facet() const { return *c.model().worldModel(); }
    const PersonalWorldModel& published() const { return *c.facet().privateState().personalWorldModel; }
    const PersonalBelief* find(const PersonalWorldModel& m, const std::string& id) const {
        for (const auto& b : m.beliefs) {
            if (b.id == id) return &b;
        }
        return nullptr;
    }

    ChatHome c;
};

TEST_F(WorldModelCorrections, EachBeliefCorrectionIsSavedThenPublished) {
    ASSERT_EQ(reviewedIDs(facet().review()), (std::vector<std::string>{"walks", "tea", "city"}));
    int changes = 0;
    QObject::connect(&facet(), &WorldModelFacet::reviewChanged, [&] { ++changes; });

    facet().applyPersonalBeliefVerdict(QStringLiteral("accurate"), QStringLiteral("city"));
    EXPECT_EQ(find(published(), "city")->status, PersonalBeliefStatus::supported) << "saved off the main thread first";
    settle();
    EXPECT_EQ(find(published(), "city")->status, PersonalBeliefStatus::userConfirmed);
    EXPECT_GE(find(published(), "city")->confidence, 0.95);
    EXPECT_EQ(store().load(owner()), published()) << "saved as published";
    EXPECT_EQ(reviewedIDs(facet().review()), (std::vector<std::string>{"city", "walks", "tea"})) << "newest first";
    EXPECT_EQ(changes, 1);

    // Corrections asked at once are applied in order, each to the model the one before left.
    facet().applyPersonalBeliefVerdict(QStringLiteral("notForMe"), QStringLiteral("walks"));
    facet().markPersonalBeliefOutdated(QStringLiteral("tea"));
    settle();
    EXPECT_EQ(find(published(), "walks")->status, PersonalBeliefStatus::disputed);
    EXPECT_EQ(find(published(), "tea")->status, PersonalBeliefStatus::outdated);
    EXPECT_LE(find(published(), "tea")->confidence, 0.1);
    EXPECT_EQ(reviewedIDs(facet().review()), (std::vector<std::string>{"city"}));

    facet().forgetPersonalBeliefInterpretation(QStringLiteral("city"));
    settle();
    EXPECT_EQ(find(published(), "city"), nullptr);
    EXPECT_EQ(find(*store().load(owner()), "city"), nullptr);
    EXPECT_TRUE(facet().review().beliefs.empty());

    // An unknown verdict name does nothing; an unknown belief changes nothing, but the model is
    // still saved and published.
    const auto before = published();
    int publications = 0;
    QObject::connect(&c.model(), &AppModel::personalWorldModelChanged, [&] { ++publications; });
    facet().applyPersonalBeliefVerdict(QStringLiteral("maybe"), QStringLiteral("walks"));
    settle();
    EXPECT_EQ(publications, 0);
    // The file is written anew (an atomic replace: another inode) by each of them.
    const auto inode = [&] {
        struct stat info {};
        return ::stat(store().encryptedURL(owner()).c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    for (const auto& [name, correct] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"verdict", [&] { facet().applyPersonalBeliefVerdict(QStringLiteral("accurate"), QStringLiteral("missing")); }},
             {"outdated", [&] { facet().markPersonalBeliefOutdated(QStringLiteral("missing")); }},
             {"forget", [&] { facet().forgetPersonalBeliefInterpretation(QStringLiteral("missing")); }}}) {
        const int publishedBefore = publications;
        const auto written = inode();
        correct();
        settle();
        EXPECT_EQ(publications, publishedBefore + 1) << name;
        EXPECT_EQ(published().beliefs, before.beliefs) << name;
        EXPECT_NE(inode(), written) << name << " saved nothing";
    }
    EXPECT_TRUE(c.model().privateMemoryAccessNotice().isNull());
}

TEST_F(WorldModelCorrections, AFailedSaveRaisesTheAlertAndKeepsThePublishedModel) {
    const auto before = published();
    const QVariant publishedBefore = c.model().personalWorldModel();
    fs::remove(store().encryptedURL(owner()));
    fs::create_directories(store().encryptedURL(owner()) / "blocked");
    facet().applyPersonalBeliefVerdict(QStringLiteral("accurate"), QStringLiteral("city"));
    settle();
    EXPECT_EQ(published(), before);
    EXPECT_EQ(c.model().personalWorldModel(), publishedBefore);
    EXPECT_FALSE(c.model().privateMemoryAccessNotice().isNull());
    EXPECT_EQ(c.model().errorMessage(), c.model().privateMemoryAccessNotice());

    facet().reviewPersonalWorldModelProposal(QStringLiteral("p1"), QStringLiteral("accurate"));
    settle();
    EXPECT_EQ(published(), before);
    EXPECT_TRUE(c.model().worldModelConsolidationMessage().isNull());
}

TEST_F(WorldModelCorrections, ReviewingAProposalTakesItOffTheListWithTheMessage) {
    facet().reviewPersonalWorldModelProposal(QStringLiteral("p1"), QStringLiteral("accurate"));
    settle();
    ASSERT_TRUE(published().pendingConsolidationProposals);
    ASSERT_EQ(published().pendingConsolidationProposals->size(), 1u);
    EXPECT_EQ(published().pendingConsolidationProposals->front().id, "p2");
    EXPECT_EQ(published().consolidationCheckpoint->pendingReviewCount, 1);
    EXPECT_EQ(c.model().worldModelConsolidationMessage(), "Tolva kept that read with your confirmation.");
    ASSERT_NE(find(published(), "b-new"), nullptr) << "the confirmed draft became a belief";
    EXPECT_EQ(find(published(), "b-new")->userVerdict, Verdict::accurate);
    EXPECT_EQ(store().load(owner()), published());

    facet().reviewPersonalWorldModelProposal(QStringLiteral("p2"), QStringLiteral("inaccurate"));
    settle();
    EXPECT_TRUE(!published().pendingConsolidationProposals || published().pendingConsolidationProposals->empty());
    EXPECT_EQ(c.model().worldModelConsolidationMessage(), "Tolva updated that read with your correction.");

    // One no longer parked: nothing changes, the message included.
    c.model().setWorldModelConsolidationMessage(QString());
    const auto before = published();
    facet().reviewPersonalWorldModelProposal(QStringLiteral("p2"), QStringLiteral("accurate"));
    settle();
    EXPECT_EQ(published(), before);
    EXPECT_TRUE(c.model().worldModelConsolidationMessage().isNull());
}

TEST_F(WorldModelCorrections, WithoutAModelNothingHappens) {
    c.facet().publishWorldModel(std::nullopt);
    settle();
    EXPECT_FALSE(facet().showsBeliefReview());
    facet().applyPersonalBeliefVerdict(QStringLiteral("accurate"), QStringLiteral("city"));
    facet().reviewPersonalWorldModelProposal(QStringLiteral("p1"), QStringLiteral("accurate"));
    settle();
    EXPECT_FALSE(c.facet().privateState().personalWorldModel);
    EXPECT_TRUE(c.model().worldModelConsolidationMessage().isNull());
}

}  // namespace
}  // namespace velmora::app::test
