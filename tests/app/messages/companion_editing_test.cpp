#include "app/messages/messages_companion_controller.h"
#include "messages_fixtures.h"
#include "records/dates.h"

#include <gtest/gtest.h>

#include "messages_test_support.h"

namespace velmora::app {
namespace {

std::unique_ptr<MessagesCompanionController> fixtureCompanion() {
    return std::make_unique<MessagesCompanionController>(
        std::make_shared<test::HeldMessagesSource>(),
        std::make_shared<velmora::messages::MacMessagesContactResolver>(
            std::make_shared<velmora::test::messages::FakeContactsSource>()),
        true);
}

RelationshipPerson savedPerson() {
    RelationshipPerson person;
    person.id = "p1";
    person.name = "Juno Hale";
    person.aliases = {"Juno", "JH", "Junebug"};
    person.relationshipRole = RelationshipRole::friend_;
    person.photoAssetIdentifiers = {"file:///a.jpg"};
    return person;
}

TEST(MessagesCompanionForm, AliasesAndPhotoIdentifiers) {
    auto c = fixtureCompanion();
    const struct {
        const char* text;
        std::vector<std::string> aliases;
    } cases[] = {
        {"Juno, J, ,   , Junebug;Jay\nJay", {"Juno", "Junebug", "Jay", "Jay"}},
        {"one\rtwo", {"one\rtwo"}},
        {"", {}},
    };
    for (const auto& test : cases) {
        c->setAliasesText(test.text);
        EXPECT_EQ(c->parsedAliases(), test.aliases) << test.text;
    }

    c->setLinkedPhotoAssetIdentifiers({"a", "b"});
    c->setSelectedPhotoItems({"b", "c", ""});
    EXPECT_EQ(c->photoAssetIdentifiers(), (std::vector<std::string>{"a", "b", "c"}));
    std::vector<std::string> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back("id" + std::to_string(i));
    c->setLinkedPhotoAssetIdentifiers(thirty);
    c->setSelectedPhotoItems({});
    EXPECT_EQ(c->photoAssetIdentifiers().size(), 24u);
}

TEST(MessagesCompanionForm, ApplyPersonKeepsTypingOnTheSameConversation) {
    auto c = fixtureCompanion();
    c->applyPerson(savedPerson(), 101, "Juno Hale");
    EXPECT_EQ(c->aliasesText(), "Juno, JH, Junebug");
    EXPECT_EQ(c->parsedAliases(), savedPerson().aliases);
    EXPECT_EQ(c->selectedRelationshipRole(), RelationshipRole::friend_);

    c->applyPerson(std::nullopt, 102, "Ivy Sorel");
    EXPECT_EQ(c->personName(), "Ivy Sorel");
    EXPECT_EQ(c->aliasesText(), "");
    EXPECT_EQ(c->selectedRelationshipRole(), RelationshipRole::unconfirmed);
    EXPECT_TRUE(c->linkedPhotoAssetIdentifiers().empty());

    c->setPersonName("Ivy S.");
    c->setAliasesText("Ives");
    c->setSelectedRelationshipRole(RelationshipRole::family);
    c->applyPerson(std::nullopt, 102, "Ivy Sorel");
    EXPECT_EQ(c->personName(), "Ivy S.");
    EXPECT_EQ(c->aliasesText(), "Ives");
    EXPECT_EQ(c->selectedRelationshipRole(), RelationshipRole::family);

    // A pending name from the chats wins once, then the contact suggestion again.
    c->focusMentionedPerson({"Nobody Known", 2, {}, {}});
    EXPECT_EQ(c->searchText(), "Nobody Known");
    EXPECT_EQ(c->notice(), "No Contact-backed Messages thread matched Nobody Known yet. You can choose the right thread "
                           "yourself.");
    c->applyPerson(std::nullopt, 101, "Juno Hale");
    EXPECT_EQ(c->personName(), "Nobody Known");
    c->applyPerson(std::nullopt, 102, "Ivy Sorel");
    EXPECT_EQ(c->personName(), "Ivy Sorel");
}

TEST(MessagesCompanionForm, FocusMentionedPersonSelectsTheFirstMatchingThread) {
    auto c = fixtureCompanion();
    c->setSearchText("something");
    c->focusMentionedPerson({"ivy", 3, {}, {}});
    EXPECT_EQ(c->selectedConversationID(), 102);
    EXPECT_EQ(c->personName(), "ivy");
    EXPECT_EQ(c->searchText(), "");
    EXPECT_EQ(c->notice(), "Review this thread, then confirm the name before saving any link to ivy.");
}

TEST(MessagesCompanionForm, ConfirmationsCountPeoplePhotosAndInsights) {
    auto c = fixtureCompanion();
    c->setPersonName("  Juno  ");
    c->markSaved(1);
    // The sentences are built as written: a comma after the first place, "and" only before the photos.
    EXPECT_EQ(c->notice(), "Tolva now knows Juno across your local chat, 1 approved Messages insight. Raw Messages text "
                           "was discarded.");
    c->setSelectedPhotoItems({"p"});
    c->markSaved(3);
    EXPECT_EQ(c->notice(), "Tolva now knows Juno across your local chat, 3 approved Messages insights and 1 chosen Photo. "
                           "Raw Messages text was discarded.");
    c->setSelectedPhotoItems({"p", "q"});
    c->markPersonConnected();
    EXPECT_EQ(c->notice(), "Tolva connected Juno across your Tolva chat, this Messages thread and 2 private Photos "
                           "references. You can change or forget the link anytime.");
    c->setPersonName(" ");
    c->setSelectedPhotoItems({});
    c->markPersonConnected();
    EXPECT_EQ(c->notice(),
              "Tolva connected  across your Tolva chat, this Messages thread. You can change or forget the link anytime.");
    c->markPeopleMapSaved(0);
    EXPECT_EQ(c->notice(), "Tolva now has a local, correctable relationship constellation of 0 people. Raw Messages text "
                           "was discarded.");
    c->markPeopleMapSaved(1);
    EXPECT_EQ(c->notice(), "Tolva now has a local, correctable relationship constellation of 1 person. Raw Messages text "
                           "was discarded.");
}

TEST(MessagesCompanionForm, InsightsAndPeopleMapEdits) {
    auto c = fixtureCompanion();
    c->setInsight("a", true);
    c->setInsight("a", true);
    c->setInsight("b", false);
    EXPECT_EQ(c->selectedInsightIDs(), std::set<std::string>{"a"});

    RelationshipPeopleMapCandidate candidate;
    candidate.draft.conversationID = 101;
    candidate.selectedRelationshipRole = RelationshipRole::family;
    c->setPeopleMapCandidates({candidate});
    c->setPeopleMapCandidateIncluded(101, false);
    c->setPeopleMapCandidateIncluded(999, false);
    EXPECT_EQ(c->includedPeopleMapCount(), 0);
    c->setPeopleMapCandidateRole(101, RelationshipRole::coworker);
    EXPECT_EQ(c->peopleMapCandidates()[0].selectedRelationshipRole, RelationshipRole::coworker);
    EXPECT_EQ(c->peopleMapCandidates()[0].relationshipRoleSuggestion.role, RelationshipRole::unconfirmed);

    c->setSelectedRelationshipRole(RelationshipRole::friend_);
    c->applyPeopleMapRoleSuggestionIfNeeded(101);
    EXPECT_EQ(c->selectedRelationshipRole(), RelationshipRole::friend_);
    c->setSelectedRelationshipRole(RelationshipRole::unconfirmed);
    c->applyPeopleMapRoleSuggestionIfNeeded(101);
    EXPECT_EQ(c->selectedRelationshipRole(), RelationshipRole::coworker);
}

}  // namespace
}  // namespace velmora::app
