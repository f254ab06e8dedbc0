#include "app/messages/conversation_titles.h"
#include "relationships/people_conversation_draft.h"

#include <gtest/gtest.h>

namespace velmora::app::messages {
namespace {

using velmora::messages::MacMessagesConversation;

TitledConversation titled(std::int64_t id, std::string title, std::optional<int> day = std::nullopt, int count = 1) {
    MacMessagesConversation c;
    c.id = id;
    c.displayTitle = title;
    c.messageCount = count;
    if (day) c.lastMessageAt = records::Date{} + std::chrono::days(17000 + *day) + std::chrono::hours(12);
    return {c, std::move(title)};
}

std::string dayOf(int day) {
    return relationships::abbreviatedDay(records::Date{} + std::chrono::days(17000 + day) + std::chrono::hours(12));
}

TEST(ConversationTitles, NumbersAreWrittenAsSignInWritesThemAndTwinsAreToldApart) {
    const struct {
        const char* what;
        std::vector<TitledConversation> conversations;
        std::map<std::int64_t, std::string> shown;
    } cases[] = {
        {"a US number, a name, an address and a foreign number",
         {titled(1, "+15555550101"), titled(2, "Weekend crew"), titled(3, "jo@example.com"), titled(4, "+447700900123")},
         {{1, "+1 (555) 555-0101"}, {2, "Weekend crew"}, {3, "jo@example.com"}, {4, "+447700900123"}}},
        {"one number over two services, last messages on different days",
         {titled(1, "+15555550101", 3, 1), titled(2, "+15555550101", 40, 8)},
         {{1, "+1 (555) 555-0101 \u00b7 " + dayOf(3)}, {2, "+1 (555) 555-0101 \u00b7 " + dayOf(40)}}},
        {"the same day: the message counts tell them apart",
         {titled(1, "+15555550101", 3, 1), titled(2, "+1 (555) 555-0101", 3, 8)},
         {{1, "+1 (555) 555-0101 \u00b7 " + dayOf(3) + " \u00b7 1 message"},
          {2, "+1 (555) 555-0101 \u00b7 " + dayOf(3) + " \u00b7 8 messages"}}},
        {"nothing else differs: their places in the list",
         {titled(7, "Juno Hale", std::nullopt, 2), titled(9, "Juno Hale", std::nullopt, 2)},
         {{7, "Juno Hale \u00b7 no date \u00b7 2 messages \u00b7 #1"}, {9, "Juno Hale \u00b7 no date \u00b7 2 messages \u00b7 #2"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(shownConversationTitles(c.conversations), c.shown) << c.what;
}

}  // namespace
}  // namespace velmora::app::messages
