#include <gtest/gtest.h>

#include "app/people/relationship_people_context.h"

namespace velmora::app::people {
namespace {

TEST(RelationshipPeopleContext, AnswersTheConversationFromSavedPeople) {
    const auto now = records::currentDate();
    std::vector<relationships::RelationshipPerson> saved = {relationships::RelationshipPerson::make(
        "P-1", "Sam", {"Sammy"}, 1, {}, std::nullopt, false, {}, relationships::RelationshipRole::friend_, std::nullopt, now,
        now)};
    vault::LocalDataVault vault;
    vault::LocalDataVaultSourceBackup source;
    source.id = "local-relationship-replay";
    source.kind = vault::LocalDataVaultSourceKind::relationshipReplay;
    vault::LocalDataVaultDocument approved;
    approved.id = "insight";
    approved.sourceKind = vault::LocalDataVaultSourceKind::relationshipReplay;
    approved.tags = {"person-id-P-1"};
    source.documents.push_back(approved);
    vault.sources.push_back(source);
    std::vector<records::ChatBubble> history;
    std::vector<storage::LocalConversationSession> sessions;

    const RelationshipPeopleContext context(std::make_shared<const std::vector<relationships::RelationshipPerson>>(saved));
    const chat::PeopleContextSource& asSource = context;
    auto ids = [](const std::vector<vault::LocalDataVaultDocument>& docs) {
        std::vector<std::string> out;
        for (const auto& d : docs) out.push_back(d.id);
        return out;
    };
    EXPECT_EQ(ids(asSource.peopleDocuments({"How is Sammy?", "", history, sessions, &vault})),
              (std::vector<std::string>{"relationship-person-context-P-1", "insight"}));
    EXPECT_EQ(ids(asSource.peopleDocuments({"How is Sammy?", "", history, sessions, nullptr})),
              (std::vector<std::string>{"relationship-person-context-P-1"}));
    saved.clear();  // a turn keeps the list it started with
    EXPECT_EQ(asSource.peopleDocuments({"How is Sammy?", "", history, sessions, nullptr}).size(), 1u);
}

}  // namespace
}  // namespace velmora::app::people
