#include "app/chat/turn_context.h"

#include <gtest/gtest.h>

#include "assistant/turn_planner.h"

namespace velmora::app::chat {
namespace {

using vault::LocalDataVaultDocument;
using vault::LocalDataVaultSourceKind;

LocalDataVaultDocument doc(std::string id, std::string sourceID = "server-notes",
                           LocalDataVaultSourceKind kind = LocalDataVaultSourceKind::memories) {
    LocalDataVaultDocument d;
    d.id = std::move(id);
    d.sourceID = std::move(sourceID);
    d.sourceKind = kind;
    d.title = "Weekend hiking plan " + d.id;
    d.body = "We talked about hiking in the mountains.";
    return d;
}

// Hands back fixed documents and remembers what it was asked.
class FixedPeople final : public PeopleContextSource {
public:
    explicit FixedPeople(std::vector<LocalDataVaultDocument> documents) : documents_(std::move(documents)) {}
    std::vector<LocalDataVaultDocument> peopleDocuments(const PeopleContextRequest& request) const override {
        lastContent = std::string(request.content);
        sawVault = request.vault != nullptr;
        return documents_;
    }
    mutable std::string lastContent;
    mutable bool sawVault = false;

private:
    std::vector<LocalDataVaultDocument> documents_;
};

struct Gathering : ::testing::Test {
    Gathering() {
        vault::LocalDataVaultSourceBackup server;
        server.id = "server-notes";
        server.kind = LocalDataVaultSourceKind::memories;
        for (int i = 0; i < 30; ++i) server.documents.push_back(doc("v" + std::to_string(i)));
        vault::LocalDataVaultSourceBackup calendar;
        calendar.id = "local-calendar";
        calendar.kind = LocalDataVaultSourceKind::calendar;
        for (int i = 0; i < 5; ++i) {
            calendar.documents.push_back(doc("cal" + std::to_string(i), "local-calendar", LocalDataVaultSourceKind::calendar));
        }
        vaultValue.ownerKey = "local-guest-1";
        vaultValue.sources = {calendar, server};
        sources.vault = &vaultValue;
        sources.people = &people;
        sources.imageDocuments = [](std::string_view) {
            return std::vector<LocalDataVaultDocument>{doc("img1", "local-images", LocalDataVaultSourceKind::generatedImages),
                                                      doc("img2", "local-images", LocalDataVaultSourceKind::generatedImages)};
        };
    }

    int planLimit(const std::string& content, bool withModel) const {
        return assistant::AssistantTurnPlanner::retrievalPlan(content, "", sources.source, sources.memoryPolicy,
                                                              withModel ? model : std::nullopt)
            .maxDocuments;
    }

    vault::LocalDataVault vaultValue;
    FixedPeople people{{doc("p1", "relationship-people"), doc("p2"), doc("p3"), doc("p4"), doc("p5"), doc("v0")}};
    TurnContextSources sources;
    std::optional<inference::LocalModelDescriptor> model = inference::LocalModelDescriptor::qwen3_0_6B();
};

TEST_F(Gathering, BlankContentGathersNothing) {
    EXPECT_TRUE(relevantVaultDocuments(" \n ", {}, model, sources).empty());
    EXPECT_TRUE(people.lastContent.empty());
}

TEST_F(Gathering, WithoutAModelOnlyShareableVaultDocuments) {
    const std::string content = "hiking plan for the weekend";
    const auto documents = relevantVaultDocuments(content, {}, std::nullopt, sources);
    ASSERT_FALSE(documents.empty());
    EXPECT_LE(documents.size(), static_cast<std::size_t>(planLimit(content, false)));
    for (const auto& d : documents) {
        EXPECT_FALSE(d.isLocalOnly()) << d.id;
        EXPECT_EQ(d.id.front(), 'v') << d.id;
    }
    EXPECT_TRUE(people.lastContent.empty());  // no people, world or image context for the server
}

TEST_F(Gathering, OrderDeduplicationAndTheCut) {
    const std::string content = "hiking plan for the weekend";
    const auto documents = relevantVaultDocuments(content, {}, model, sources);
    const auto n = static_cast<std::size_t>(planLimit(content, true));
    EXPECT_EQ(people.lastContent, content);
    EXPECT_TRUE(people.sawVault);
    // People first, in their order; "v0" came as a people document and is not repeated.
    ASSERT_GE(documents.size(), 6u);
    const char* head[] = {"p1", "p2", "p3", "p4", "p5", "v0"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(documents[i].id, head[i]);
    EXPECT_EQ(std::count_if(documents.begin(), documents.end(), [](const auto& d) { return d.id == "v0"; }), 1);
    // The limit counts at most four people documents: N + 2 images + 4, so the two extra people
    // documents push the images off the end when retrieval filled its N places.
    EXPECT_EQ(documents.size(), n + 2 + 4);
    EXPECT_NE(documents.back().id, "img2");
}

TEST_F(Gathering, NoVaultStillGathersPeopleAndImages) {
    sources.vault = nullptr;
    const auto documents = relevantVaultDocuments("hiking", {}, model, sources);
    ASSERT_EQ(documents.size(), 6u + 2u);
    EXPECT_FALSE(people.sawVault);
    EXPECT_EQ(documents[6].id, "img1");
    EXPECT_EQ(documents[7].id, "img2");
}

}  // namespace
}  // namespace velmora::app::chat
