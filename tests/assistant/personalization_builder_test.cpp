#include "assistant/personalization_snapshot.h"

#include <gtest/gtest.h>

#include "assistant/text.h"
#include "turn_fixtures.h"

namespace velmora::assistant {
namespace {

namespace PB = PersonalizationBuilder;
using json = records::Json;

VelmoraUser designer() {
    VelmoraUser user;
    user.id = "u1";
    UserProfile profile;
    profile.name = "Ada";
    profile.occupation = "  designer \n";
    user.profile = profile;
    return user;
}

ConnectionDetail connection(ConnectionProvider provider, ConnectionStatus status, std::optional<json> data) {
    ConnectionDetail c;
    c.summary.provider = provider;
    c.summary.status = status;
    if (data) {
        ConnectionPayload payload;
        payload.provider = provider;
        payload.data = JSONValue::fromJSON(*data);
        c.data = payload;
    }
    return c;
}

VelmoraMemory memory(std::string value, std::optional<std::string> category = {}, bool evidence = false) {
    VelmoraMemory m;
    m.value = std::move(value);
    m.category = std::move(category);
    if (evidence) m.evidence = MemoryEvidence{};
    return m;
}

VelmoraTrait trait(std::string id, std::string name, double value, std::optional<std::string> category = {}) {
    VelmoraTrait t;
    t.id = std::move(id);
    t.trait.name = std::move(name);
    t.value = value;
    if (category) t.trait.category = TraitCategory(*category);
    return t;
}

TEST(PersonalizationBuilder, UserAloneGivesTheOccupationOnly) {
    const auto s = PB::build(designer(), {}, {}, {}, std::nullopt);
    EXPECT_EQ(s.headline, "Ada works in designer.");
    EXPECT_EQ(s.contextBundle.profileSummary, s.headline);
    ASSERT_EQ(s.contextBundle.profileFacts.size(), 1u);
    EXPECT_EQ(s.contextBundle.profileFacts[0].value, "designer");
    EXPECT_TRUE(s.traitHighlights.empty() && s.lifeThreads.empty() && s.memoryHighlights.empty());
    EXPECT_TRUE(s.contextBundle.recaps.empty() && s.contextBundle.memories.empty());
    EXPECT_EQ(s.totalTraitCount, 0);
    EXPECT_FALSE(s.chatGPTPromptContext);
    EXPECT_FALSE(s.hasChatGPTConnection);
    EXPECT_EQ(s.promptContext,
              "Context you have about this person for this turn:\n"
              "- Use it naturally and confidently, but do not imply you remember more than what is actually present "
              "here.\n- profile_summary: Ada works in designer.\n- profile_facts: Occupation: designer");
}

TEST(PersonalizationBuilder, ReadsConnectedAppsFromTheFirstConnectedPayload) {
    const json chat1 = {{"conversationTopics", {"Pottery", "Job hunt", 7, "Sleep", "Travel", "Music"}},
                        {"customInstructions", "  be   blunt \n please "}};
    const json chat2 = {{"conversationTopics", {"Pottery", "Gardening"}}};
    const json pins = {{"interests", {{{"name", "Cabins"}}, {{"name", 3}}, "x", {{"name", "Job hunt"}}}}};
    const json events = {{"eventCategories", {"Music", "pottery", "Film", "Food"}}};
    const std::vector<ConnectionDetail> connections = {
        connection(ConnectionProvider::chatgpt, ConnectionStatus::pending, json{{"conversationTopics", {"Hidden"}}}),
        connection(ConnectionProvider::chatgpt, ConnectionStatus::connected, chat1),
        connection(ConnectionProvider::chatgpt, ConnectionStatus::connected, chat2),
        connection(ConnectionProvider::pinterest, ConnectionStatus::connected, pins),
        connection(ConnectionProvider::eventbrite, ConnectionStatus::connected, events),
        connection(ConnectionProvider::youtube, ConnectionStatus::error, std::nullopt),
    };
    const auto s = PB::build(designer(), {}, {}, connections, std::nullopt);
    EXPECT_EQ(s.chatGPTTopics, (std::vector<std::string>{"Pottery", "Job hunt", "Sleep", "Travel"}));
    EXPECT_EQ(s.chatGPTCustomInstructions, "  be   blunt \n please ");
    EXPECT_EQ(s.connectedSources,
              (std::vector<std::string>{"ChatGPT", "ChatGPT", "Pinterest", "Eventbrite"}));
    // ChatGPT topics first; repeats keep their first place; differently cased topics both stay.
    EXPECT_EQ(s.lifeThreads, (std::vector<std::string>{"Pottery", "Job hunt", "Sleep", "Travel", "Cabins"}));
    EXPECT_TRUE(s.hasChatGPTConnection);
    EXPECT_TRUE(text::contains(s.headline, "ChatGPT context is linked."));
    // Derived memories come from both ChatGPT connections, exact repeats removed.
    EXPECT_EQ(s.memoryHighlights,
              (std::vector<std::string>{"ChatGPT themes: Pottery, Gardening", "Visual inspiration: Cabins, Job hunt",
                                        "ChatGPT themes: Pottery, Job hunt, Sleep",
                                        "ChatGPT custom instructions: be blunt please"}));
    ASSERT_TRUE(s.chatGPTPromptContext);
    EXPECT_TRUE(text::contains(*s.chatGPTPromptContext,
                               "\n- linked_chatgpt_topics: Pottery, Job hunt, Sleep, Travel\n"
                               "- imported_chatgpt_custom_instructions: be blunt please"));
    EXPECT_FALSE(text::contains(*s.chatGPTPromptContext, "- goals: "));
}

TEST(PersonalizationBuilder, RanksMemoriesAndTraits) {
    VelmoraUser you;  // no name, e-mail or phone: "You"
    const VelmoraMemory walk = memory("I walk my dog every weekend", {}, true);
    const VelmoraMemory manager = memory("I walk my dog with my manager", {}, true);
    const VelmoraMemory mine = memory("my, notes", "x");
    const VelmoraMemory mentionsYou = memory("what you said");
    EXPECT_EQ(PB::memoryPriority(walk, walk.value, you), 9);
    EXPECT_EQ(PB::memoryPriority(manager, manager.value, you), 5);
    EXPECT_EQ(PB::memoryPriority(mine, mine.value, you), 1);  // "my," is not " my "
    EXPECT_EQ(PB::memoryPriority(mentionsYou, mentionsYou.value, you), 3);

    const std::vector<VelmoraMemory> memories = {
        memory("  \n "),
        memory("short one"),                                // 0
        memory("a bit longer one"),                         // 0, longer
        memory("I walk my dog every weekend", {}, true),    // 9
        memory("me too", {}, true),                         // 8
        memory("tiny", "c"),                                // 1
    };
    const auto s = PB::build(you, {trait("t1", "Calm", 0.125), trait("t2", "Bold", 0.876, "hobby"),
                                   trait("t3", "Warm", 0.125)},
                             memories, {}, fixtures::soloThreadWithRecap(" We talked   about work. "));
    EXPECT_EQ(s.headline, "You's local profile is loaded. Strong signals include Bold, Calm, and Warm.");
    EXPECT_EQ(s.traitHighlights, (std::vector<std::string>{"Bold", "Calm", "Warm"}));
    ASSERT_EQ(s.contextBundle.standoutTraits.size(), 3u);
    EXPECT_DOUBLE_EQ(s.contextBundle.standoutTraits[0].score, 0.88);
    EXPECT_EQ(s.contextBundle.standoutTraits[0].category, "Interests");
    EXPECT_DOUBLE_EQ(s.contextBundle.standoutTraits[1].score, 0.13);
    EXPECT_EQ(s.memoryHighlights,
              (std::vector<std::string>{"I walk my dog every weekend", "me too", "We talked about work.", "tiny",
                                        "short one", "a bit longer one"}));
    ASSERT_EQ(s.contextBundle.memories.size(), 4u);
    EXPECT_EQ(s.contextBundle.memories[3].id, "memory-3");
    ASSERT_EQ(s.contextBundle.recaps.size(), 2u);
    EXPECT_EQ(s.contextBundle.recaps[0].summary, "We talked about work.");
    EXPECT_EQ(s.contextBundle.recaps[1].id, "remembered-thread");
    EXPECT_EQ(s.contextBundle.recaps[1].summary, "I walk my dog every weekend me too");
}

TEST(PersonalizationBuilder, FactsStopAtFourAndTextsClip) {
    VelmoraUser user = designer();
    user.profile->relationshipTerm = std::vector{RelationshipTerm::longTerm, RelationshipTerm::shortTerm};
    Bio bio;
    bio.content = "Loves clay";
    user.bios = std::vector<Bio>{bio};
    const std::vector<ConnectionDetail> connections = {connection(
        ConnectionProvider::eventbrite, ConnectionStatus::connected, json{{"eventCategories", {"Film"}}})};
    const auto s = PB::build(user, {}, {}, connections, std::nullopt);
    std::vector<std::string> ids;
    for (const auto& f : s.contextBundle.profileFacts) ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"occupation", "goals", "themes", "sources"}));
    EXPECT_TRUE(text::contains(s.promptContext, "\n- goals: long-term connection, lighter connection\n"));
    EXPECT_TRUE(text::contains(s.headline, "Looking for long-term connection and lighter connection."));

    EXPECT_EQ(PB::compactSnippet("  a\n\n b\tc  ", 10), "a b c");
    EXPECT_EQ(PB::compactSnippet("abcde", 5), "abcde");
    EXPECT_EQ(PB::compactSnippet("abc defg", 5), "abc\u2026");
    const std::string longMemory(141, 'm');
    const auto clipped = PB::build(user, {}, {memory(longMemory)}, {}, std::nullopt);
    EXPECT_EQ(clipped.memoryHighlights.front(), std::string(139, 'm') + "\u2026");
    VelmoraUser wordy = designer();
    wordy.profile->occupation = std::string(300, 'w');
    EXPECT_EQ(text::length(PB::build(wordy, {}, {}, {}, std::nullopt).headline), 240u);
}

TEST(PersonalizationBuilder, ChatGPTContextNeedsTopicsOrInstructions) {
    VelmoraContextBundle bundle;
    EXPECT_FALSE(PB::buildChatGPTPromptContext(bundle, {}, {}, {}, std::nullopt));
    EXPECT_FALSE(PB::buildChatGPTPromptContext(bundle, {}, {}, {}, std::string()));
    const auto spaces = PB::buildChatGPTPromptContext(bundle, {}, {}, {}, std::string("  "));
    ASSERT_TRUE(spaces);
    EXPECT_TRUE(text::startsWith(*spaces, "Context imported from the user's ChatGPT history for this lane:\n"));
    EXPECT_TRUE(spaces->ends_with("\n- imported_chatgpt_custom_instructions: "));
    bundle.standoutTraits = {{"t", "Hiking", 0.5, std::string("Interests")}, {"u", "Calm", 0.4, std::string()}};
    EXPECT_EQ(PB::buildPromptContext(bundle, {}, {}, VelmoraUser{}),
              "Context you have about this person for this turn:\n"
              "- Use it naturally and confidently, but do not imply you remember more than what is actually present "
              "here.\n- profile_summary: \n- standout_traits: Hiking [Interests], Calm");
}

TEST(PersonalizationBuilder, GuestSnapshotHasTheFixedTexts) {
    const auto s = PB::localOnly("owner-1");
    EXPECT_EQ(s.user.id, "owner-1");
    EXPECT_EQ(s.user.displayName(), "You");
    EXPECT_EQ(s.headline, "Your story starts here");
    EXPECT_EQ(s.contextBundle.profileSummary,
              "Velmora is not connected. No account profile or imported context is available.");
    EXPECT_TRUE(text::startsWith(s.promptContext, "Velmora is not connected. No account profile or imported context "
                                                  "is available. Get to know this person"));
    EXPECT_FALSE(s.chatGPTPromptContext);
}

}  // namespace
}  // namespace velmora::assistant
