// The dossier's texts, orders and changes over plain values.
#include <gtest/gtest.h>

#include "app/people/dossier_rules.h"
#include "relationships/relationship_text.h"

namespace velmora::app::people {
namespace {

using R = RelationshipRole;
using C = RelationshipInteractionChannel;
using worldmodel::PersonalBelief;
using worldmodel::PersonalBeliefStatus;
using worldmodel::PersonalBeliefUserVerdict;

relationships::Date at(int seconds) { return relationships::Date{} + std::chrono::seconds(1'700'000'000 + seconds); }

RelationshipInteractionSourceSummary summary(C channel, int count = 1) {
    RelationshipInteractionSourceSummary s;
    s.channel = channel;
    s.referenceCount = count;
    return s;
}

TEST(DossierRules, HeroStatusLineTakesTheFirstRuleThatHolds) {
    struct Case {
        bool confirmed;
        std::optional<std::int64_t> conversation;
        int mentions;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{
             {true, std::nullopt, 0, "Connected by you"},
             {true, 4, 3, "Connected by you"},
             {false, std::nullopt, 1, "Mentioned to Tolva \u2022 not linked yet"},
             {false, std::nullopt, 0, "Referenced across your sources"},
             {false, 4, 2, "Found locally in Messages"},
         }) {
        EXPECT_EQ(heroStatusLine(c.confirmed, c.conversation, c.mentions), c.expected);
    }
}

TEST(DossierRules, ProfileButtonsAliasesAndTheRowSubtitle) {
    EXPECT_EQ(profileButtonTitle(true), "Velmora profile linked \u00b7 manage");
    EXPECT_EQ(profileButtonTitle(false), "Connect Velmora photo");
    // The preference button needs both a link and a saved record.
    EXPECT_EQ(photoPreferenceTitle(true, false, true), std::nullopt);
    EXPECT_EQ(photoPreferenceTitle(false, true, false), std::nullopt);
    EXPECT_EQ(photoPreferenceTitle(true, true, true), "Prefer local photo");
    EXPECT_EQ(photoPreferenceTitle(true, true, false), "Prefer Velmora photo");
    EXPECT_EQ(aliasLine({}), "");
    EXPECT_EQ(aliasLine({"Bee", "B", "Beatrix"}), "Also known as Bee, B, Beatrix");

    RelationshipMatrixPerson person;
    person.relationshipRole = R::friend_;
    person.isRoleConfirmed = false;
    EXPECT_EQ(directoryRowSubtitle(person), "Possible friend");
    person.rememberedMoments.push_back({"m1", "Picnic at the lake", "", "Calendar", std::nullopt, true});
    EXPECT_EQ(directoryRowSubtitle(person), "Picnic at the lake");
    person.keepsakes.push_back({"k1", "Her laugh", "You wrote", at(0)});
    EXPECT_EQ(directoryRowSubtitle(person), "Her laugh");
}

TEST(DossierRules, LaneCountAndToggleAroundFourSummaries) {
    struct Case {
        std::size_t summaries;
        bool showsAll;
        std::size_t lanes;
        std::optional<std::string> toggle;
    };
    for (const auto& c : std::vector<Case>{{0, false, 0, std::nullopt},
                                           {4, false, 4, std::nullopt},
                                           {4, true, 4, std::nullopt},
                                           {5, false, 4, "Show 1 more sources"},
                                           {5, true, 5, "Show less"},
                                           {14, false, 4, "Show 10 more sources"},
                                           {14, true, 12, "Show less"}}) {
        EXPECT_EQ(visibleLaneCount(c.summaries, c.showsAll), c.lanes) << c.summaries;
        EXPECT_EQ(laneToggleTitle(c.summaries, c.showsAll), c.toggle) << c.summaries;
    }
    EXPECT_EQ(laneToggleSymbol(true), "chevron.up");
    EXPECT_EQ(laneToggleSymbol(false), "chevron.down");
}

TEST(DossierRules, CoverageListsPrimaryChannelsWithoutASummaryWhateverItsCount) {
    const auto titles = [](const std::vector<C>& channels) {
        std::vector<std::string> out;
        for (const auto c : channels) out.emplace_back(channelPresentation(c).title);
        return out;
    };
    const std::vector<std::string> all{"iMessage", "Discord", "X", "Photos", "Instagram", "Calendar", "Email"};
    EXPECT_EQ(titles(missingCoverage({})), all);
    // Tolva and other context are not primary channels.
    EXPECT_EQ(titles(missingCoverage({summary(C::tolva), summary(C::other)})), all);
    EXPECT_EQ(titles(missingCoverage({summary(C::photos, 0), summary(C::messages, 3)})),
              (std::vector<std::string>{"Discord", "X", "Instagram", "Calendar", "Email"}));
    EXPECT_EQ(channelPresentation(C::tolva).title, "Tolva history");
    EXPECT_EQ(channelPresentation(C::x).colorHex, "#070809");
    EXPECT_EQ(channelPresentation(C::messages).colorHex, "#33ad61");
    // Only the Messages lane of a person with a thread shows the examples.
    EXPECT_TRUE(laneShowsExamples(C::messages, 7));
    EXPECT_FALSE(laneShowsExamples(C::messages, std::nullopt));
    EXPECT_FALSE(laneShowsExamples(C::calendar, 7));
}

TEST(DossierRules, KeepsakeDraftsAreCutAtSixHundredCharactersAndStoredTrimmed) {
    EXPECT_EQ(keepsakeButtonTitle(canHoldKeepsakes(std::nullopt, 3)), "Keep a thought");
    EXPECT_EQ(keepsakeButtonTitle(canHoldKeepsakes("P1", std::nullopt)), "Keep a thought");
    EXPECT_EQ(keepsakeButtonTitle(canHoldKeepsakes(std::nullopt, std::nullopt)), "Connect person");

    // 700 characters of which some take several bytes: the first 600 characters stay.
    std::string pasted;
    for (int i = 0; i < 700; ++i) pasted += i % 2 ? "\u00e9" : "a";
    const auto limited = limitedKeepsakeDraft(pasted);
    EXPECT_EQ(relationships::text::characterCount(limited), 600u);
    EXPECT_EQ(keepsakeCounter(limited), "600/600 \u00b7 Saved on this computer, never sent to Velmora.");
    EXPECT_EQ(limitedKeepsakeDraft("short"), "short");
    // The counter counts what was typed; the stored text is trimmed.
    EXPECT_EQ(keepsakeCounter("  word \n"), "8/600 \u00b7 Saved on this computer, never sent to Velmora.");
    EXPECT_FALSE(canSaveKeepsake(" \n\t "));
    EXPECT_TRUE(canSaveKeepsake(" x "));

    const auto added = keepsakeFromDraft("  word \n", std::nullopt, at(5));
    EXPECT_EQ(added.text, "word");
    EXPECT_EQ(added.sourceLabel, "You wrote");
    EXPECT_EQ(added.occurredAt, at(5));
    EXPECT_EQ(added.id.size(), 36u);
    EXPECT_EQ(added.id, relationships::text::trimmed(added.id));
    const RelationshipKeepsake original{"K2", "old", "You wrote", at(1)};
    const auto edited = keepsakeFromDraft("new", original, at(9));
    EXPECT_EQ(edited, (RelationshipKeepsake{"K2", "new", "You wrote", at(1)}));
    EXPECT_NE(keepsakeFromDraft("x", std::nullopt, at(0)).id, keepsakeFromDraft("x", std::nullopt, at(0)).id);
}

TEST(DossierRules, KeepsakeChangesAddFirstEditInPlaceAndRemoveById) {
    std::vector<RelationshipKeepsake> list{{"A", "a", "You wrote", at(1)}, {"B", "b", "Kept elsewhere", at(2)}};
    applyKeepsake(list, {"C", "c", "You wrote", at(3)}, false);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "C");
    applyKeepsake(list, {"A", "a2", "You wrote", at(1)}, true);
    EXPECT_EQ(list[1].text, "a2");
    EXPECT_EQ(list.size(), 3u);
    removeKeepsake(list, "B");
    EXPECT_EQ(list.size(), 2u);
    EXPECT_TRUE(isEditable(list[0]));
    EXPECT_FALSE(isEditable({"Z", "z", "Your iMessage \u00b7 saved by you", at(0)}));

    // A sent example is kept once, trimmed, under its own id and date.
    std::vector<RelationshipKeepsake> kept;
    const ConnectionsMessageExample example{"7:42", "  see you soon\n", at(4)};
    keepExample(kept, example);
    keepExample(kept, example);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], (RelationshipKeepsake{"7:42", "see you soon", "Your iMessage \u00b7 saved by you", at(4)}));
}

TEST(DossierRules, PhotoTilesFollowStoredOrderAmongLoadedThumbnails) {
    const std::vector<std::string> ids{"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
    EXPECT_EQ(linkedPhotoTiles(ids, {ids.begin(), ids.end()}),
              (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6"}));
    EXPECT_EQ(linkedPhotoTiles(ids, {"p8", "p2"}), (std::vector<std::string>{"p2", "p8"}));
    EXPECT_TRUE(linkedPhotoTiles(ids, {}).empty());

    RelationshipMatrixPerson person;
    EXPECT_TRUE(showsEmptyStory(person));
    person.messagesConversationID = 3;
    EXPECT_FALSE(showsEmptyStory(person));
    person.messagesConversationID.reset();
    person.rememberedMoments.push_back({});
    EXPECT_FALSE(showsEmptyStory(person));
}

PersonalBelief belief(std::string id, std::string subject, int updated, PersonalBeliefStatus status = PersonalBeliefStatus::tentative,
                      std::optional<PersonalBeliefUserVerdict> verdict = std::nullopt) {
    PersonalBelief b;
    b.id = std::move(id);
    b.subjectEntityID = std::move(subject);
    b.lastUpdatedAt = at(updated);
    b.status = status;
    b.userVerdict = verdict;
    return b;
}

TEST(DossierRules, BeliefsForTheSelectionAreCurrentOnesAboutTheEntityNewestFirst) {
    worldmodel::PersonalWorldModel model;
    model.beliefs = {belief("old", "E1", 1),
                     belief("other", "E2", 50),
                     belief("tieA", "E1", 10),
                     belief("tieB", "E1", 10),
                     belief("gone", "E1", 60, PersonalBeliefStatus::outdated),
                     belief("replaced", "E1", 60, PersonalBeliefStatus::superseded),
                     belief("rejected", "E1", 60, PersonalBeliefStatus::disputed, PersonalBeliefUserVerdict::inaccurate),
                     belief("excluded", "E1", 60, PersonalBeliefStatus::disputed, PersonalBeliefUserVerdict::notForMe),
                     belief("disputed", "E1", 20, PersonalBeliefStatus::disputed),
                     belief("newest", "E1", 30, PersonalBeliefStatus::supported),
                     belief("caseDiffers", "e1", 99)};
    std::vector<std::string> ids;
    for (const auto& b : beliefsForSelection(&model, "E1")) ids.push_back(b.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"newest", "disputed", "tieA", "tieB", "old"}));
    EXPECT_TRUE(beliefsForSelection(&model, std::nullopt).empty());
    EXPECT_TRUE(beliefsForSelection(nullptr, "E1").empty());
}

TEST(DossierRules, EvidenceIsListedInTheModelsOrderOnceEach) {
    worldmodel::PersonalWorldModel model;
    for (const auto* id : {"e1", "e2", "e3"}) {
        worldmodel::PersonalEvidence e;
        e.id = id;
        model.evidence.push_back(e);
    }
    std::vector<std::string> ids;
    for (const auto& e : evidenceNamed(&model, {"e3", "missing", "e1", "e3"})) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"e1", "e3"}));
    EXPECT_TRUE(evidenceNamed(nullptr, {"e1"}).empty());
}

TEST(DossierRules, BeliefAndLearningTexts) {
    using S = PersonalBeliefStatus;
    for (const auto& [status, label] : std::vector<std::pair<S, std::string>>{{S::tentative, "TENTATIVE"},
                                                                             {S::supported, "SUPPORTED"},
                                                                             {S::userConfirmed, "YOU CONFIRMED"},
                                                                             {S::disputed, "DISPUTED"},
                                                                             {S::outdated, "OUTDATED"},
                                                                             {S::superseded, "UPDATED"}}) {
        EXPECT_EQ(beliefStatusLabel(status), label);
    }
    EXPECT_EQ(confirmButtonTitle(PersonalBeliefUserVerdict::accurate), "Confirmed by you");
    EXPECT_EQ(confirmButtonTitle(PersonalBeliefUserVerdict::partlyAccurate), "That\u2019s right");
    EXPECT_EQ(confirmButtonTitle(std::nullopt), "That\u2019s right");
    EXPECT_EQ(learningChipText(true), "YOU CONFIRMED");
    EXPECT_EQ(learningChipText(false), "TENTATIVE \u2022 REVIEW THIS");
    EXPECT_EQ(roleReadLabel({}), "Tolva needs your read before labeling this relationship.");
    EXPECT_EQ(roleReadLabel({"You call them your sister", "second"}), "You call them your sister");
    EXPECT_NE(roleReadDetail(true), roleReadDetail(false));
}

TEST(DossierRules, RoleMenuOrderPresentationAndChoice) {
    std::vector<std::string> titles;
    for (const auto role : kRoleMenuOrder) titles.emplace_back(rolePresentation(role).title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Past relationship", "Current love / dating", "Family", "Friend",
                                                "Coworker", "Someone else", "Not sure yet"}));
    EXPECT_EQ(rolePresentation(R::other).colorHex, rolePresentation(R::unconfirmed).colorHex);
    EXPECT_EQ(rolePresentation(R::other).colorHex, "#786b9c");
    EXPECT_EQ(rolePresentation(R::currentRomantic).colorHex, "#e95782");
    EXPECT_EQ(roleBadgeText(R::unconfirmed, true), "Place relationship");
    EXPECT_EQ(roleBadgeText(R::friend_, true), "Friend");
    EXPECT_EQ(roleBadgeText(R::pastRomantic, false), "Possible ex");
    EXPECT_EQ(roleChoice("P1", 4), RoleChoice::updateSavedPerson);
    EXPECT_EQ(roleChoice(std::nullopt, std::nullopt), RoleChoice::openMessagesSource);
    EXPECT_EQ(roleChoice(std::nullopt, 4), RoleChoice::savePersonFromThread);
}

TEST(DossierRules, ConversationSheetSelectsAtMostThreeKeepsakesAndOpensOnlyWhenFree) {
    std::set<std::string> selected;
    for (const auto* id : {"a", "b", "c", "d"}) selected = toggledKeepsake(selected, id);
    EXPECT_EQ(selected, (std::set<std::string>{"a", "b", "c"}));
    selected = toggledKeepsake(selected, "b");
    selected = toggledKeepsake(selected, "d");
    EXPECT_EQ(selected, (std::set<std::string>{"a", "c", "d"}));

    struct Case {
        bool opening, draft, sending;
        std::string text;
        bool enabled, dimmed;
    };
    for (const auto& c : std::vector<Case>{{false, false, false, "Hi", true, false},
                                           {false, false, false, " \n ", false, false},
                                           {true, false, false, "Hi", false, false},
                                           {false, true, false, "Hi", false, true},
                                           {false, false, true, "Hi", false, true}}) {
        EXPECT_EQ(canOpenConversation(c.opening, c.draft, c.sending, c.text), c.enabled) << c.text;
        EXPECT_EQ(dimsOpenButton(c.draft, c.sending), c.dimmed);
    }
}

}  // namespace
}  // namespace velmora::app::people
