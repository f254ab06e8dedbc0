#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "reasoning_fixtures.h"
#include "worldmodel/proposal_decoder.h"
#include "worldmodel/proposal_generator.h"

namespace velmora::worldmodel {
namespace {

using test::evidence;
using GeneratorError = LocalWorldModelProposalGeneratorError;

class FakeLocalModel final : public LocalModelAsking {
public:
    std::string answer = R"(Sure: {"schemaVersion":1,"proposals":[]})";
    std::function<void()> fail;
    std::vector<LocalModelRequest> requests;

    std::string ask(const LocalModelRequest& request, std::stop_token) override {
        requests.push_back(request);
        if (fail) fail();
        return answer;
    }
};

struct TransportBroke : std::runtime_error {
    TransportBroke() : std::runtime_error("channel closed") {}
};

TEST(ProposalGeneratorTest, SendsOneRequestWithTheFixedTextsAndDecodesTheAnswer) {
    auto model = std::make_shared<FakeLocalModel>();
    model->answer = "```json\n{\"schemaVersion\":1,\"proposals\":[]}\n```";
    LocalWorldModelProposalGenerator generator(model, [] { return true; });
    const auto world = test::modelWith({evidence("e1")});
    EXPECT_TRUE(generator.proposals(world, {"e1"}, "world-model-consolidation").empty());
    ASSERT_EQ(model->requests.size(), 1u);
    const auto& request = model->requests[0];
    EXPECT_EQ(request.content, "Review the bounded evidence and return only a schema-version-1 JSON proposal envelope.");
    EXPECT_EQ(request.conversationID, "world-model-consolidation");
    EXPECT_EQ(request.systemPrompt, LocalWorldModelProposalGenerator::systemPrompt());
    EXPECT_EQ(request.systemPrompt.size(), 1805u) << "plain ASCII, so bytes are characters";
    EXPECT_EQ(std::count(request.systemPrompt.begin(), request.systemPrompt.end(), '\n'), 28);
    EXPECT_EQ(request.extraContext, LocalWorldModelProposalGenerator::boundedContext(world, {"e1"}));
    EXPECT_FALSE(generator.hasRemoteServiceDependency());
    EXPECT_EQ(generator.executionPolicy().protectedContextReasons,
              (std::set{inference::ProtectedContextReason::localOnlyDocument,
                        inference::ProtectedContextReason::localConversationHistory,
                        inference::ProtectedContextReason::privateWorldModel}));
}

TEST(ProposalGeneratorTest, FailuresReachTheCallerUnchanged) {
    const auto world = test::modelWith({evidence("e1")});
    {
        auto model = std::make_shared<FakeLocalModel>();
        LocalWorldModelProposalGenerator generator(model, [] { return false; });
        try {
            generator.proposals(world, {"e1"}, "c");
            FAIL();
        } catch (const GeneratorError& error) {
            EXPECT_EQ(error.kind(), GeneratorError::Kind::runtimeUnavailable);
            EXPECT_STREQ(error.what(),
                         "Tolva's on-device brain is temporarily unavailable. Private reflection stayed local and will "
                         "try again later.");
        }
        EXPECT_TRUE(model->requests.empty());
    }
    {
        auto model = std::make_shared<FakeLocalModel>();
        int checks = 0;
        LocalWorldModelProposalGenerator generator(model, [&] { return ++checks == 1; });
        try {
            generator.proposals(world, {"e1"}, "c");
            FAIL();
        } catch (const GeneratorError& error) {
            EXPECT_EQ(error.kind(), GeneratorError::Kind::localGemmaUnavailable);
            EXPECT_STREQ(error.what(), "The local model runtime is not ready in this build yet.");
        }
        EXPECT_TRUE(model->requests.empty());
    }
    {
        auto model = std::make_shared<FakeLocalModel>();
        model->fail = [] { throw TransportBroke(); };
        LocalWorldModelProposalGenerator generator(model, [] { return true; });
        EXPECT_THROW(generator.proposals(world, {"e1"}, "c"), TransportBroke);
    }
    {
        auto model = std::make_shared<FakeLocalModel>();
        model->answer = "I could not find anything new.";
        LocalWorldModelProposalGenerator generator(model, [] { return true; });
        EXPECT_THROW(generator.proposals(world, {"e1"}, "c"), WorldModelProposalDecodingError);
    }
}

nlohmann::json digest(const PersonalWorldModel& model, const std::set<std::string>& fresh) {
    return nlohmann::json::parse(LocalWorldModelProposalGenerator::boundedContext(model, fresh));
}

TEST(ProposalGeneratorTest, DigestSelectsSortsAndCutsRecords) {
    PersonalWorldModel model = test::modelWith({});
    for (int i = 0; i < 15; ++i) {
        auto e = evidence("e" + std::to_string(i));
        e.ingestedAt = test::at("2025-01-01T00:00:00Z") + std::chrono::hours(24 * i);
        model.evidence.push_back(e);
    }
    model.evidence[14].observedAt = test::at("2024-01-01T00:00:00Z");  // observed long ago: sorts last
    model.evidence[13].subjectEntityID = "ent-maya";
    model.evidence[13].content = "  " + std::string(321, 'x') + " ";
    model.evidence[12].content = std::string(320, 'y') + "  ";
    model.evidence[12].confidence = 0.125;
    for (int i = 0; i < 30; ++i) model.entities.push_back(test::entity("ent-" + std::to_string(i), PersonalEntityType::place, "P"));
    model.beliefs = {test::belief("b-old"), test::belief("b-tie-1"), test::belief("b-tie-2")};
    model.beliefs[0].lastUpdatedAt = test::at("2024-01-01T00:00:00Z");
    model.beliefs[1].evidenceForIDs = {"e1", "e2"};
    model.beliefs[1].claim = "Reads a/b tests in Zürich";

    std::set<std::string> fresh;
    for (int i = 0; i < 15; ++i) fresh.insert("e" + std::to_string(i));
    fresh.insert("not-in-model");
    const std::string text = LocalWorldModelProposalGenerator::boundedContext(model, fresh);
    EXPECT_EQ(text.rfind(R"({"existingBeliefs":[)", 0), 0u);
    EXPECT_NE(text.find(R"(a\/b tests in Zürich)"), std::string::npos) << "slash escaped, UTF-8 kept";
    const auto json = nlohmann::json::parse(text);

    const auto& fresh12 = json["newEvidence"];
    ASSERT_EQ(fresh12.size(), 12u);
    EXPECT_EQ(fresh12[0]["id"], "e13");
    EXPECT_EQ(fresh12[0]["subjectEntityID"], "ent-maya");
    EXPECT_EQ(fresh12[0]["observedAt"], "unknown");
    EXPECT_EQ(fresh12[0]["content"], std::string(307, 'x') + "...[trimmed]");
    EXPECT_EQ(fresh12[1]["content"], std::string(320, 'y'));
    EXPECT_EQ(fresh12[1]["confidence"], "0.12");
    EXPECT_EQ(fresh12[2]["subjectEntityID"], "entity:self");
    EXPECT_EQ(fresh12[2]["authority"], "sourceRecord");
    EXPECT_EQ(fresh12[11]["id"], "e2") << "the oldest three are left out";

    const auto& entities = json["existingEntities"];
    ASSERT_EQ(entities.size(), 24u);
    EXPECT_EQ(entities[0]["id"], "entity:self");
    EXPECT_EQ(entities[0]["userConfirmed"], "false");

    const auto& beliefs = json["existingBeliefs"];
    ASSERT_EQ(beliefs.size(), 3u);
    EXPECT_EQ(beliefs[0]["id"], "b-tie-1") << "equal dates keep stored order";
    EXPECT_EQ(beliefs[1]["id"], "b-tie-2");
    EXPECT_EQ(beliefs[2]["id"], "b-old");
    EXPECT_EQ(beliefs[0]["evidenceForIDs"], "e1,e2");
    EXPECT_EQ(beliefs[0]["evidenceAgainstIDs"], "");
    EXPECT_EQ(beliefs[0]["confidence"], "0.70");

    EXPECT_EQ(digest(test::modelWith({evidence("e1")}), {})["newEvidence"], nlohmann::json::array());
}

TEST(ProposalGeneratorTest, OversizedDigestDropsTheOldestEvidenceInsteadOfFailing) {
    PersonalWorldModel model = test::modelWith({});
    std::set<std::string> fresh;
    for (int i = 0; i < 6; ++i) {
        auto e = evidence("e" + std::to_string(i));
        e.observedAt = test::at("2025-01-01T00:00:00Z") + std::chrono::hours(24 * i);
        model.evidence.push_back(e);
        fresh.insert(e.id);
    }
    const std::string whole = LocalWorldModelProposalGenerator::boundedContext(model, fresh);
    EXPECT_EQ(LocalWorldModelProposalGenerator::boundedContext(model, fresh, whole.size()), whole) << "exactly fits";

    const std::string smaller = LocalWorldModelProposalGenerator::boundedContext(model, fresh, whole.size() - 1);
    EXPECT_LE(smaller.size(), whole.size() - 1);
    const auto json = nlohmann::json::parse(smaller);
    ASSERT_EQ(json["newEvidence"].size(), 5u);
    EXPECT_EQ(json["newEvidence"][4]["id"], "e1") << "e0, the oldest, went first";
    EXPECT_EQ(json["existingEntities"].size(), 3u);

    // A model whose beliefs grew past the budget still yields a digest instead of failing every run.
    model.beliefs.clear();
    for (int i = 0; i < 16; ++i) {
        auto b = test::belief("b" + std::to_string(i));
        for (int k = 0; k < 800; ++k) b.evidenceForIDs.push_back("evidence-" + std::to_string(k));
        model.beliefs.push_back(b);
    }
    const std::string bounded = LocalWorldModelProposalGenerator::boundedContext(model, fresh);
    EXPECT_LE(bounded.size(), LocalWorldModelProposalGenerator::kMaximumContextBytes);
    EXPECT_LT(nlohmann::json::parse(bounded)["existingBeliefs"].size(), 16u);
}

}  // namespace
}  // namespace velmora::worldmodel
