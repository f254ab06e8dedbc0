// One projected person made from its sources: name, aliases, documents, role, signals, preview.
#include <gtest/gtest.h>

#include "../../relationships/relationship_fixtures.h"
#include "app/people/people_projection.h"

namespace velmora::app::people {
namespace {

using relationships::RelationshipConnectionDiscoveryCandidate;
using relationships::RelationshipInteractionChannel;
using relationships::RelationshipMentionCandidate;
using relationships::RelationshipPerson;
using relationships::test::day;
using relationships::test::document;
using K = vault::LocalDataVaultSourceKind;

// The context refers to the documents, which must outlive it.
std::vector<RelationshipPeopleContextDocument> context(const std::vector<vault::LocalDataVaultDocument>& documents) {
    std::vector<RelationshipPeopleContextDocument> out;
    for (const auto& d : documents) out.emplace_back(d);
    return out;
}
std::vector<RelationshipPeopleContextDocument> context(std::vector<vault::LocalDataVaultDocument>&&) = delete;

std::vector<std::string> signalIDs(const RelationshipMatrixPerson& person) {
    std::vector<std::string> out;
    for (const auto& s : person.signalChips) out.push_back(s.id);
    return out;
}

std::vector<std::string> documentIDs(const RelationshipMatrixPerson& person) {
    std::vector<std::string> out;
    for (const auto& d : person.documents) out.push_back(d.id);
    return out;
}

TEST(MatrixPerson, AMentionAlone) {
    const RelationshipMentionCandidate mia{"Mia", 3, {"Mia said hi"}, day(1)};
    const auto person = makeMatrixPerson({.mention = &mia}, {}, nullptr);
    EXPECT_EQ(person.name, "Mia");
    EXPECT_EQ(person.id, "mention:mia");
    EXPECT_EQ(signalIDs(person), std::vector<std::string>{"tolva-chat"});
    EXPECT_EQ(person.evidenceCount, 3);
    EXPECT_EQ(person.relationshipRole, RelationshipRole::unconfirmed);
    EXPECT_FALSE(person.isRoleConfirmed);
    EXPECT_EQ(person.roleReasons, std::vector<std::string>{"Tolva needs your read before labeling this relationship"});
    EXPECT_EQ(person.learningPreview,
              "Tolva has heard this name in your private chat, but has not connected an identity or made assumptions.");
    EXPECT_EQ(person.colorIndex, colorIndex("Mia"));
    EXPECT_FALSE(person.isConfirmed);
}

TEST(MatrixPerson, ASavedFriendWithPhotosAndAThread) {
    auto saved = RelationshipPerson::make("p1", "Sam", {}, 42, {"img-1", "img-2"}, std::string("u-9"), true, {},
                                          RelationshipRole::friend_, std::nullopt, day(0), day(1));
    const ConnectionsMessagesReference thread{42, "Sam Lee", {}, 120, std::nullopt, std::string("not an image")};
    const auto person = makeMatrixPerson({.person = &saved, .messageReference = &thread}, {}, nullptr);
    EXPECT_EQ(person.id, "p1");
    EXPECT_EQ(person.savedPersonID, "p1");
    EXPECT_TRUE(person.isRoleConfirmed);
    EXPECT_EQ(person.roleReasons, std::vector<std::string>{"You confirmed this relationship"});
    EXPECT_EQ(signalIDs(person), (std::vector<std::string>{"messages", "photos"}));
    EXPECT_EQ(person.sentMessageCount, 120);
    EXPECT_EQ(person.messagesConversationID, 42);
    EXPECT_EQ(person.velmoraUserID, "u-9");
    EXPECT_TRUE(person.isConfirmed);
    EXPECT_FALSE(person.contactThumbnail);  // the bytes do not decode
    EXPECT_TRUE(person.aliases.empty());
    // iMessage and Photos are two channels: the cross-source sentence.
    EXPECT_EQ(person.learningPreview,
              "Across iMessage, Photos, Tolva can compare communication rhythm, moments you chose to link with Sam. "
              "That cross-source read stays tentative and correctable.");

    // Without a thread (Messages not available) the messages chip stays, with no count.
    const auto alone = makeMatrixPerson({.person = &saved}, {}, nullptr);
    EXPECT_EQ(signalIDs(alone), (std::vector<std::string>{"messages", "photos"}));
    EXPECT_EQ(alone.sentMessageCount, 0);
    EXPECT_FALSE(alone.contactThumbnail);
}

TEST(MatrixPerson, AnUnconfirmedSavedPersonTakesTheSuggestedRole) {
    const auto saved = relationships::test::person("p1", "Dana");
    RelationshipConnectionDiscoveryCandidate card{"contact-reference:c", "Dana Fox", {}, {}, {}};
    card.roleSuggestion = {RelationshipRole::family, 0.91, {"You called Dana your sister"}};
    const auto person = makeMatrixPerson({.person = &saved, .discovery = &card}, {}, nullptr);
    EXPECT_EQ(person.relationshipRole, RelationshipRole::family);
    EXPECT_FALSE(person.isRoleConfirmed);
    EXPECT_EQ(person.roleReasons, std::vector<std::string>{"You called Dana your sister"});
    EXPECT_EQ(person.aliases, std::vector<std::string>{});  // the card's name is no alias
}

TEST(MatrixPerson, AliasesAreKeptOnceAndNeverRepeatTheName) {
    const auto saved = RelationshipPerson::fromJSON(
        {{"id", "p"}, {"name", "Jo"}, {"aliases", {"Jo", "jo", "J"}}, {"messagesConversationID", 1},
         {"photoAssetIdentifiers", nlohmann::ordered_json::array()}, {"prefersVelmoraPhoto", false},
         {"keepsakes", nlohmann::ordered_json::array()}, {"relationshipRole", "unconfirmed"},
         {"createdAt", "2024-01-01T00:00:00Z"}, {"updatedAt", "2024-01-01T00:00:00Z"}});
    worldmodel::PersonalEntity entity;
    entity.id = "e";
    entity.canonicalName = "Joanna";
    entity.aliases = {"JO-JO", "Jojo", "jojo"};
    EXPECT_TRUE(makeMatrixPerson({.person = &saved}, {}, nullptr).aliases.empty());
    EXPECT_EQ(makeMatrixPerson({.person = &saved, .entity = &entity}, {}, nullptr).aliases,
              (std::vector<std::string>{"JO-JO", "Jojo"}));
}

TEST(MatrixPerson, DocumentsNameThePersonAsAWholeWord) {
    const auto saved = relationships::test::person("p", "Anna");
    struct Case {
        std::string text;
        bool matches;
    };
    for (const auto& [text, matches] : std::vector<Case>{{"Annabel came by", false},
                                                          {"Anna's birthday", true},
                                                          {"dinner (Anna)", true},
                                                          {"Annabel and then ÄNNA", true},
                                                          {"Joanna", false},
                                                          {"anna", true}}) {
        const std::vector<vault::LocalDataVaultDocument> plans{document("d", K::calendar, "Plans", text, text, day(1))};
        EXPECT_EQ(makeMatrixPerson({.person = &saved}, context(plans), nullptr).documents.size(), matches ? 1u : 0u)
            << text;
    }
}

TEST(MatrixPerson, ReferenceDocumentsComeFirstOnceAndOnly18AreCopied) {
    const auto saved = relationships::test::person("p", "Anna");
    std::vector<vault::LocalDataVaultDocument> all;
    for (int i = 0; i < 25; ++i) {
        all.push_back(document("d" + std::to_string(i), K::calendar, "Plans", "Anna", "with Anna", day(i % 3)));
    }
    RelationshipConnectionDiscoveryCandidate card{"contact-reference:c", "Anna", {}, {all[24]}, {}};
    const auto person = makeMatrixPerson({.person = &saved, .discovery = &card}, context(all), nullptr);
    EXPECT_EQ(person.documents.size(), 18u);
    EXPECT_EQ(person.evidenceCount, 25);
    // Newest first (8 of day 2, 8 of day 1), then day 0 led by the reference document, each once.
    const auto order = documentIDs(person);
    EXPECT_EQ(order.front(), "d2");
    EXPECT_EQ(order[16], "d24");
    EXPECT_EQ(order[17], "d0");
    EXPECT_EQ(std::count(order.begin(), order.end(), "d24"), 1);
    EXPECT_EQ(person.interactionSources.size(), 1u);
}

TEST(MatrixPerson, WorldModelFactsLeadThePreview) {
    auto model = worldmodel::PersonalWorldModel::empty("o", day(0));
    model.entities.resize(1);
    model.entities[0].id = "e";
    model.entities[0].canonicalName = "Kai";
    model.entities[0].userConfirmed = true;
    for (const auto& [id, claim, at] : std::vector<std::tuple<std::string, std::string, int>>{
             {"b1", "Kai loves hiking", 3}, {"b2", "Kai moved to Lyon", 5}, {"b3", "Kai is shy", 4}}) {
        worldmodel::PersonalBelief belief;
        belief.id = id;
        belief.subjectEntityID = "e";
        belief.claim = claim;
        belief.status = worldmodel::PersonalBeliefStatus::supported;
        belief.lastUpdatedAt = day(at);
        model.beliefs.push_back(belief);
    }
    worldmodel::PersonalEvent event;
    event.entityIDs = {"e"};
    event.summary = "A trip";
    model.events = {event};
    model.relations.resize(1);
    model.relations[0].sourceEntityID = "x";
    model.relations[0].targetEntityID = "e";
    const auto person = makeMatrixPerson({.entity = &model.entities[0]}, {}, &model);
    EXPECT_EQ(person.id, "entity:e");
    EXPECT_EQ(person.learningPreview, "Kai moved to Lyon");
    EXPECT_EQ(person.interactionCount, 2);
    EXPECT_TRUE(person.isConfirmed);
    EXPECT_EQ(signalIDs(person), std::vector<std::string>{"confirmed"});
    model.beliefs.clear();
    EXPECT_EQ(makeMatrixPerson({.entity = &model.entities[0]}, {}, &model).learningPreview, "A trip");
}

TEST(MatrixPerson, SignalsFromSourceKindsInOrderOfFirstOccurrence) {
    worldmodel::PersonalEvidence memory;
    memory.sourceKind = K::memories;
    const std::vector<vault::LocalDataVaultDocument> documents = {document("a", K::memories, "", ""),
                                                                  document("b", K::calendar, "", "")};
    const auto chips = matrixSignals(nullptr, nullptr, false, {memory}, documents, nullptr);
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0], (RelationshipMatrixSignal{"source:memories", "Velmora memories", "brain.head.profile", false}));
    EXPECT_EQ(chips[1], (RelationshipMatrixSignal{"source:calendar", "Calendar rhythm", "calendar", true}));
    EXPECT_EQ(matrixSignals(nullptr, nullptr, false, {}, {}, nullptr),
              (std::vector<RelationshipMatrixSignal>{{"unlinked", "Unlinked clue", "sparkle.magnifyingglass", true}}));
}

TEST(MatrixPerson, LearningPreviewSentence) {
    using C = RelationshipInteractionChannel;
    const auto sources = [](std::vector<C> channels) {
        std::vector<relationships::RelationshipInteractionSourceSummary> out;
        for (const C c : channels) {
            out.emplace_back();
            out.back().channel = c;
        }
        return out;
    };
    EXPECT_FALSE(relationshipLearningPreview("Kai", RelationshipRole::friend_, sources({C::messages, C::other})));
    EXPECT_EQ(*relationshipLearningPreview("Kai", RelationshipRole::coworker, sources({C::email, C::x})),
              "Across Email, X, Tolva can compare shared communities and interests, collaboration and follow-through "
              "with Kai. That cross-source read stays tentative and correctable.");
    // Five aspects: the last is left out.
    EXPECT_EQ(*relationshipLearningPreview("Kai", RelationshipRole::friend_,
                                           sources({C::messages, C::discord, C::photos, C::calendar, C::tolva})),
              "Across iMessage, Discord, Photos, Calendar, Tolva history, Tolva can compare communication rhythm, "
              "shared communities and interests, moments you chose to link, planning and time together with Kai. "
              "That cross-source read stays tentative and correctable.");
}

TEST(MatrixPerson, ColourIsAStableHashOfTheName) {
    struct Case {
        std::string name;
        int index;
    };
    // Worked out by hand in wrapping signed 64-bit arithmetic; the long name overflows.
    for (const auto& [name, index] : std::vector<Case>{{"", 0},
                                                        {"Ana", 2},
                                                        {"Mia", 3},
                                                        {"Jordan Alexander Whitfield-Castellanos", 4},
                                                        {"Élodie", 0},
                                                        {"李小龙", 0}}) {
        EXPECT_EQ(colorIndex(name), index) << name;
    }
    EXPECT_EQ(makeMatrixPerson({}, {}, nullptr).name, "Someone");
    EXPECT_NE(makeMatrixPerson({}, {}, nullptr).id, makeMatrixPerson({}, {}, nullptr).id);
    EXPECT_EQ(uniqueKinds({K::mail, K::calendar, K::mail}), (std::vector<K>{K::mail, K::calendar}));
}

}  // namespace
}  // namespace velmora::app::people
