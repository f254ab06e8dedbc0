// Conversations about people, the replay state line, tentative names and linkable profiles.
#include "people_test_fixture.h"

#include <nlohmann/json.hpp>

namespace velmora::app::test {
namespace {

using records::BubbleRole;

TEST_F(PeopleTest, APeopleConversationNeedsAnUnlockedAccountAndAnEmptyComposer) {
    open(false);
    EXPECT_FALSE(runTask(people().preparePeopleConversation("Ann", "Tell me about Ann")));
    EXPECT_EQ(error(), "Unlock your private workspace before opening this conversation.");
}

TEST_F(PeopleTest, OpeningAPeopleConversation) {
    open();
    c.model().setDraft("half a thought");
    EXPECT_FALSE(runTask(people().preparePeopleConversation("Ann", "Tell me about Ann")));
    EXPECT_EQ(error(), "You have an unsent draft in Tolva. Finish or clear it first; your words won't be replaced.");
    EXPECT_EQ(c.model().draft(), "half a thought");

    c.model().setDraft("   ");
    c.model().setErrorMessage(QString());
    EXPECT_FALSE(runTask(people().preparePeopleConversation("Ann", " \n ")));
    EXPECT_TRUE(c.model().errorMessage().isNull());
    EXPECT_EQ(c.model().draft(), "   ");

    c.model().setSelectedTab(AppModel::SignedInTab::wallet);
    EXPECT_TRUE(runTask(people().preparePeopleConversation("Ann", "Tell me about Ann")));
    EXPECT_EQ(c.model().draft(), "Tell me about Ann");
    EXPECT_EQ(c.model().peopleConversationName(), "Ann");
    EXPECT_EQ(c.model().selectedTab(), AppModel::SignedInTab::chat);
    EXPECT_EQ(c.model().selectedConversationSource(), "PRIVATE_TOLVA");
    EXPECT_TRUE(c.model().activeLocalSessionID().isNull());
    c.model().setDraft("");
    EXPECT_TRUE(c.model().peopleConversationName().isNull());
}

TEST_F(PeopleTest, MentionCandidatesLeaveOutSavedPeopleAndStopAtSixteen) {
    open();
    std::vector<records::ChatBubble> messages;
    for (int i = 0; i < 20; ++i) {
        std::string name = "Name";
        name += static_cast<char>('a' + i);
        messages.push_back(bubble(BubbleRole::user, "I texted " + name + " today"));
    }
    messages.push_back(bubble(BubbleRole::user, "Jordan said hi"));
    c.facet().publishMessages(messages);
    const auto all = mentions();
    EXPECT_EQ(all.size(), 16u);
    ASSERT_TRUE(people().saveRelationshipPerson("Jordan", {}, 1, {}, std::nullopt));
    const auto after = mentions();
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const auto& m) { return m.id() == "jordan"; }));
    EXPECT_EQ(people().relationshipMentionCandidatesVariant().size(), 16);
    EXPECT_EQ(people().relationshipReplaySummary().toStdString(), "1 saved person \u2022 0 approved insights");

    // Worked out once per change: each of the inputs changing shows once worked out.
    settle();
    people().removeRelationshipPerson(people().relationshipPerson(1)->id);
    settle();
    const auto names = [](const auto& candidates) {
        std::vector<std::string> out;
        for (const auto& m : candidates) out.push_back(m.id());
        return out;
    };
    EXPECT_EQ(names(mentions()), names(all));
    messages = {bubble(BubbleRole::user, "Quinn called")};
    c.facet().publishMessages(messages);
    const auto fresh = mentions();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh.front().id(), "quinn");
}

TEST_F(PeopleTest, LinkablePeopleComeFromGroupThreadsOncePerUser) {
    c.routes = [](const velmora::test::RecordedRequest& request) -> std::optional<velmora::test::Reply> {
        if (request.target.rfind("/chat/threads?", 0) != 0 || request.target.find("type=MULTI") == std::string::npos) {
            return std::nullopt;
        }
        auto thread = [](std::string id, nlohmann::ordered_json participants) {
            return nlohmann::ordered_json{{"id", id},          {"type", "MULTI"},  {"participants", participants},
                                          {"unreadCount", 0}, {"createdAt", "x"}, {"updatedAt", "x"}};
        };
        const nlohmann::ordered_json threads = {
            thread("t1", {{{"userId", "u-zed"}, {"name", "Zed"}}, {{"userId", "user-1"}, {"name", "Me"}}}),
            thread("t2", {{{"userId", "u-ann"}, {"name", "Ann"}}, {{"name", "No id"}}, {{"userId", "u-zed"}, {"name", "Zed"}}}),
            thread("t3", {{{"userId", "u-anon"}}})};
        return velmora::test::Reply(
            200, nlohmann::ordered_json{{"success", true}, {"data", {{"threads", threads}}}}.dump());
    };
    open();
    const auto people = runTask(this->people().velmoraPeopleForLinking());
    std::vector<std::string> ids;
    for (const auto& p : people) ids.push_back(*p.userId);
    EXPECT_EQ(ids, (std::vector<std::string>{"u-anon", "u-ann", "u-zed"}));
}

}  // namespace
}  // namespace velmora::app::test
