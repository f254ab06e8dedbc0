#include <gtest/gtest.h>

#include "lifecontext/life_context_builder.h"
#include "records/text.h"
#include "test_locale.h"

namespace velmora::lifecontext {
namespace {

using namespace builder;
using test::utc;

TEST(LifeContextBuilderRules, SafeIdentifierAndDurations) {
    EXPECT_EQ(safeIdentifier("Foo Bar"), "foo-bar");
    EXPECT_EQ(safeIdentifier("a--b"), "a-b");
    EXPECT_EQ(safeIdentifier("a---b"), "a--b");
    EXPECT_EQ(safeIdentifier("\xC3\x84rger 2"), "\xC3\xA4rger-2");
    EXPECT_EQ(safeIdentifier(std::string(200, 'x')).size(), 120u);
    const std::string a = safeIdentifier(""), b = safeIdentifier("");
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, records::text::lowercased(a));
    const std::pair<double, const char*> cases[] = {{29, "1m"},    {0, "1m"},     {-5, "1m"},   {89, "1m"},
                                                    {90, "2m"},    {3540, "59m"}, {3570, "1h"}, {3630, "1h 1m"},
                                                    {5400, "1h 30m"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

TEST(LifeContextBuilderRules, RepeatedDocumentIdsStayDistinct) {
    const std::vector<LocalCalendarContextEvent> events{{"A B", "One", "Home", utc(2026, 1, 1), utc(2026, 1, 1, 1), false},
                                                        {"a-b", "Two", "Home", utc(2026, 1, 2), utc(2026, 1, 2, 1), false}};
    const auto source = calendarSource(events, utc(2026, 1, 1));
    ASSERT_EQ(source.documents.size(), 2u);
    EXPECT_EQ(source.documents[0].id, "local-life-calendar-a-b");
    EXPECT_EQ(source.documents[1].id, "local-life-calendar-a-b-2");
}

TEST(CalendarSource, BuildsEventDocumentsAndSummary) {
    const std::vector<LocalCalendarContextEvent> events{
        {"e2", "  Dinner ", "Home", utc(2026, 3, 14, 19), utc(2026, 3, 14, 20, 30), false},
        {"e1", "Trip", "Work", utc(2026, 3, 10), utc(2026, 3, 11), true},
        {"e3", "   ", "Work", utc(2026, 3, 9), utc(2026, 3, 9, 1), false},
    };
    const auto source = calendarSource(events, utc(2026, 3, 12));
    EXPECT_EQ(source.id, "local-life-calendar");
    EXPECT_EQ(source.kind, vault::LocalDataVaultSourceKind::calendar);
    EXPECT_EQ(source.recordCount, 2);
    EXPECT_EQ(source.summary, "2 events across 2 calendars, including 1 upcoming. Only titles and times are retained locally.");
    ASSERT_EQ(source.documents.size(), 2u);
    const auto& trip = source.documents[0];
    EXPECT_EQ(trip.preview, "All day on Mar 10, 2026. Work.");
    const auto& dinner = source.documents[1];
    EXPECT_EQ(dinner.id, "local-life-calendar-e2");
    EXPECT_EQ(dinner.title, "Dinner");
    EXPECT_EQ(dinner.subtitle, "Home");
    EXPECT_EQ(dinner.body, "Event: Dinner\nCalendar: Home\nTiming: Mar 14, 2026, 7:00\u202fPM\u20138:30\u202fPM (1h 30m).\n"
                           "Day: Saturday");
    EXPECT_EQ(dinner.tags, (std::vector<std::string>{"local", "calendar", "schedule", "Home", "Saturday"}));
    EXPECT_EQ(dinner.updatedAt, utc(2026, 3, 14, 19));
    EXPECT_EQ(dinner.sourceTitle, "Calendar rhythm");
}

TEST(CalendarSource, EmptyAndCapped) {
    const auto empty = calendarSource({}, utc(2026, 1, 1));
    EXPECT_EQ(empty.summary,
              "Calendar is connected locally; there are no events in the current 90-day-past and 30-day-ahead window.");
    EXPECT_EQ(empty.recordCount, 0);
    EXPECT_TRUE(empty.documents.empty());
    std::vector<LocalCalendarContextEvent> many;
    for (int i = 0; i < 700; ++i)
        many.push_back({std::to_string(i), "E", "C" + std::to_string(i % 3), utc(2026, 1, 1) + std::chrono::hours(700 - i),
                        utc(2026, 1, 1) + std::chrono::hours(701 - i), false});
    const auto capped = calendarSource(many, utc(2026, 1, 1));
    EXPECT_EQ(capped.recordCount, 700);
    EXPECT_EQ(capped.documentCount, 600);
    EXPECT_EQ(capped.documents.front().id, "local-life-calendar-699");
    EXPECT_EQ(capped.summary, "700 events across 3 calendars, including 700 upcoming. Only titles and times are retained locally.");
    const auto one = calendarSource({{"x", "Past", "Home", utc(2025, 1, 1), utc(2025, 1, 1), false}}, utc(2026, 1, 1));
    EXPECT_EQ(one.summary, "1 event across 1 calendar, including 0 upcoming. Only titles and times are retained locally.");
}

TEST(RemindersSource, SortsByKeyDateAndWordsStatus) {
    const std::vector<LocalReminderContextItem> items{
        {"none", "Someday", "Inbox", std::nullopt, std::nullopt, false},
        {"done", "Filed", "Inbox", std::nullopt, utc(2026, 2, 5), true},
        {"due", "Pay rent", "Home", utc(2026, 2, 1, 9), std::nullopt, false},
        {"bare", "Called", "Inbox", std::nullopt, std::nullopt, true},
    };
    const auto source = remindersSource(items, utc(2026, 1, 20));
    EXPECT_EQ(source.summary, "4 reminders available locally, including 2 completed. Notes, URLs, priorities, and locations "
                              "are never retained.");
    ASSERT_EQ(source.documents.size(), 4u);
    EXPECT_EQ(source.documents[0].title, "Pay rent");
    EXPECT_EQ(source.documents[0].preview, "Open \u2022 Due Feb 1, 2026, 9:00\u202fAM");
    EXPECT_EQ(source.documents[1].preview, "Completed Feb 5, 2026 \u2022 No due date");
    EXPECT_EQ(source.documents[2].title, "Someday");
    EXPECT_EQ(source.documents[2].preview, "Open \u2022 No due date");
    EXPECT_EQ(source.documents[3].preview, "Completed \u2022 No due date");
    EXPECT_EQ(source.documents[3].updatedAt, utc(2026, 1, 20));
    EXPECT_EQ(source.documents[3].tags, (std::vector<std::string>{"local", "reminder", "plan", "Inbox", "Completed"}));
    EXPECT_EQ(remindersSource({}, utc(2026, 1, 1)).summary,
              "Reminders is connected locally; no reminder titles were available.");
}

}  // namespace
}  // namespace velmora::lifecontext
