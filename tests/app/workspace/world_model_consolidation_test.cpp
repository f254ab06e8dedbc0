// The controller's consolidation of the world model: scheduled after saved turns, run on a
// worker, stopped when the user needs the model.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include <QUrl>
#include <nlohmann/json.hpp>

#include "inference/local_gemma_driver_error.h"
#include "records/dates.h"
#include "worldmodel/personal_world_model_store.h"
#include "worldmodel/proposal_generator.h"

#include "../../relationships/relationship_fixtures.h"
#include "../../vault/export_fixtures.h"
#include "app/people/people_facet.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/world_model_consolidation.h"
#include "chat/chat_test_fixture.h"

namespace velmora::app::test {
namespace {

using records::BubbleRole;
using Trigger = WorldModelConsolidation::Trigger;

class FakeGenerator final : public worldmodel::PersonalWorldModelProposalGenerating {
public:
    enum class Mode { answerNothing, fail, waitForStop };
    std::atomic<Mode> mode{Mode::answerNothing};
    std::atomic<int> calls{0};
    std::atomic<bool> sawStop{false};

    const inference::AssistantExecutionPolicy& executionPolicy() const override { return policy_; }
    bool hasRemoteServiceDependency() const override { return false; }
    std::vector<worldmodel::WorldModelMutationProposal> proposals(const worldmodel::PersonalWorldModel&,
                                                                  const std::set<std::string>&, const std::string&,
                                                                  std::stop_token stop) override {
        ++calls;
        if (mode == Mode::fail) throw std::runtime_error("the model went away");
        if (mode == Mode::waitForStop) {
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            stopped.wait(lock, stop, [] { return false; });
            sawStop = stop.stop_requested();
            throw inference::PrivateInferenceCancelled();
        }
        return {};
    }

private:
    inference::AssistantExecutionPolicy policy_;
};

worldmodel::PersonalWorldModel modelWithEvidence(const std::string& owner, int count) {
    auto model = worldmodel::PersonalWorldModel::empty(owner, records::currentDate());
    for (int i = 0; i < count; ++i) {
        worldmodel::PersonalEvidence e;
        e.id = "e" + std::to_string(i);
        e.sourceID = "notes";
        e.ingestedAt = records::currentDate();
        e.content = "Evidence " + e.id;
        e.provenance = {"vault-document", "record-" + e.id};
        e.confidence = 0.9;
        model.evidence.push_back(e);
    }
    return model;
}

// A workspace whose model can run (a placeholder file and a stub service) and whose
// automatic background work is on.
class Consolidation : public ::testing::Test {
protected:
    void open(bool signedIn) {
        std::filesystem::create_directories(c.modelFile().parent_path());
        std::ofstream(c.modelFile()) << "not a model";
        c.open(signedIn);
        c.facet().setAutomaticBackgroundWorkEnabled(true);
        consolidation().setProposalGenerator(generator);
        QObject::connect(&consolidation(), &WorldModelConsolidation::runFinished, [this] { ++finished; });
    }
    WorldModelConsolidation& consolidation() { return c.facet().worldModelConsolidation(); }
    std::string owner() const { return c.facet().sessionOwnerKeys().front(); }

    ChatHome c;
    std::shared_ptr<FakeGenerator> generator = std::make_shared<FakeGenerator>();
    int finished = 0;
};

TEST_F(Consolidation, ABurstOfSavedTurnsRunsOnceAndSavesTheCheckpoint) {
    open(true);
    c.chat().openLocalThread("PRIVATE_TOLVA");
    std::vector<records::ChatBubble> messages;
    // Each user message is a new piece of evidence; from the third on, a run may start.
    for (const auto* text : {"I started pottery classes", "My sister visits in May", "Work has been calmer",
                             "I slept well"}) {
        messages.push_back(bubble(BubbleRole::user, text));
        c.facet().publishMessages(messages);
        c.chat().saveActiveLocalSessionIfNeeded();  // each save, once written, refreshes and asks again
        runTask(c.chat().settleSessionSaves());
        if (messages.size() == 3) {
            EXPECT_TRUE(consolidation().hasPendingRun());
        }
    }
    ASSERT_TRUE(consolidation().hasPendingRun()) << c.model().errorMessage().toStdString();
    EXPECT_EQ(generator->calls, 0) << "waits out the debounce; the fourth save replaced the third's request";
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(generator->calls, 1);
    EXPECT_FALSE(c.model().isConsolidatingPersonalWorldModel());
    EXPECT_TRUE(c.model().worldModelConsolidationMessage().isNull()) << "nothing applied, nothing parked";

    const auto stored = c.services().personalWorldModelStore->load(owner());
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->consolidationCheckpoint);
    EXPECT_EQ(stored->consolidationCheckpoint->consideredEvidenceIDs.size(), 4u);
    ASSERT_TRUE(c.facet().privateState().personalWorldModel);
    EXPECT_EQ(*c.facet().privateState().personalWorldModel, *stored) << "published as saved";
}

TEST_F(Consolidation, SavingPeopleToTheVaultAsksForARun) {
    open(true);
    ASSERT_FALSE(consolidation().hasPendingRun());
    std::vector<relationships::RelationshipPeopleMapCandidate> candidates;
    for (const auto& [conversation, name] : {std::pair{1, "Ann"}, std::pair{2, "Ben"}, std::pair{3, "Cat"}}) {
        relationships::RelationshipPeopleMapCandidate candidate;
        candidate.draft = relationships::test::draftFor(conversation, {relationships::RelationshipReplayInsightKind::care});
        candidate.name = name;
        candidate.selectedInsightIDs = {"care"};
        candidates.push_back(candidate);
    }
    ASSERT_EQ(c.model().people()->saveRelationshipPeopleMap(candidates), 3) << c.model().errorMessage().toStdString();
    runTask(c.model().people()->settlePeopleSaves());
    EXPECT_TRUE(consolidation().hasPendingRun());
}

// An export imported into the vault (a chat export, a message package) is new evidence: the world
// model reads it and the import asks for a consolidation.
TEST_F(Consolidation, AnImportedExportIsReadIntoTheWorldModelAndAsksForARun) {
    open(true);
    const auto folder = c.home.folder / "exports";
    const auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << text;
        return QUrl::fromLocalFile(QString::fromStdString((folder / name).string()));
    };
    // Three conversations, so three new evidence records: not a small batch.
    auto conversations = nlohmann::json::parse(vault::test::twoConversationsJSON());
    auto third = conversations[0];
    third["id"] = "conv-c";
    third["title"] = "Harbour plans";
    conversations.push_back(third);
    std::string index = "{";
    for (const char* id : {"111", "222", "333"}) {
        index += std::string(index.size() > 1 ? "," : "") + "\"" + id + "\":\"Direct Message with mira#1234\"";
        write(std::string("package/messages/c") + id + "/channel.json", vault::test::discordChannelJSON(id, "DM", nullptr, nullptr));
        write(std::string("package/messages/c") + id + "/messages.json",
              std::string(R"([{"ID":5,"Timestamp":"2024-05-02 09:00:00+00:00","Contents":"see you at )") + id +
                  R"(","Attachments":""}])");
    }
    write("package/messages/index.json", index + "}");
    const struct {
        const char* name;
        bool discord;
        QUrl file;
    } imports[] = {{"chat export", false, write("conversations.json", conversations.dump())},
                   {"message package", true, QUrl::fromLocalFile(QString::fromStdString((folder / "package").string()))}};
    for (const auto& import : imports) {
        SCOPED_TRACE(import.name);
        consolidation().cancel();
        ASSERT_FALSE(consolidation().hasPendingRun());
        const auto evidenceBefore = c.facet().privateState().personalWorldModel
                                        ? c.facet().privateState().personalWorldModel->evidence.size()
                                        : 0u;
        runTask(c.model().vault()->importExport(import.discord, import.file));
        ASSERT_TRUE(c.model().errorMessage().isEmpty()) << c.model().errorMessage().toStdString();
        EXPECT_TRUE(waitUntil([&] { return consolidation().hasPendingRun(); }, 3000));
        ASSERT_TRUE(c.facet().privateState().personalWorldModel);
        EXPECT_EQ(c.facet().privateState().personalWorldModel->evidence.size(), evidenceBefore + 3);
    }
}

TEST_F(Consolidation, ATurnThatStartsStopsTheRunningConsolidation) {
    open(false);
    generator->mode = FakeGenerator::Mode::waitForStop;
    c.facet().publishWorldModel(modelWithEvidence(owner(), 3));
    consolidation().schedule(Trigger::userCorrection, std::chrono::milliseconds(0));
    ASSERT_TRUE(waitUntil([&] { return c.model().isConsolidatingPersonalWorldModel(); }));

    c.model().setIsSendingMessage(true);
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_TRUE(generator->sawStop);
    EXPECT_FALSE(c.model().isConsolidatingPersonalWorldModel());
    EXPECT_TRUE(c.model().worldModelConsolidationMessage().isNull()) << "a stopped run is not a pause";
    EXPECT_FALSE(c.services().personalWorldModelStore->load(owner())) << "nothing saved";

    // While the turn runs nothing new is scheduled.
    consolidation().schedule(Trigger::userCorrection, std::chrono::milliseconds(0));
    EXPECT_FALSE(consolidation().hasPendingRun());
}

TEST_F(Consolidation, AFailedRunPausesAndAClosedGateSchedulesNothing) {
    open(false);
    generator->mode = FakeGenerator::Mode::fail;
    c.facet().publishWorldModel(modelWithEvidence(owner(), 3));
    consolidation().schedule(Trigger::vaultRefresh, std::chrono::milliseconds(0));
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(c.model().worldModelConsolidationMessage().toStdString(),
              "Tolva's private reflection paused. It will try again when the on-device model is ready.");
    EXPECT_FALSE(c.model().isConsolidatingPersonalWorldModel());

    // Two new records are a small batch: not without a recent checkpoint.
    c.facet().publishWorldModel(modelWithEvidence(owner(), 2));
    consolidation().schedule(Trigger::vaultRefresh, std::chrono::milliseconds(0));
    EXPECT_FALSE(consolidation().hasPendingRun());
    // Automatic work switched off.
    c.facet().publishWorldModel(modelWithEvidence(owner(), 3));
    c.facet().setAutomaticBackgroundWorkEnabled(false);
    consolidation().schedule(Trigger::vaultRefresh, std::chrono::milliseconds(0));
    EXPECT_FALSE(consolidation().hasPendingRun());
    EXPECT_EQ(generator->calls, 1);
}

}  // namespace
}  // namespace velmora::app::test
