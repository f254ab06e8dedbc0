#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "relationship_fixtures.h"
#include "relationships/people_conversation_draft.h"
#include "relationships/replay_records.h"

namespace velmora::relationships::test {
namespace {

TEST(PeopleConversationDraft, ComposesOpeningAndKeepsakes) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale before = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const std::vector<RelationshipKeepsake> keepsakes = {
        {"1", "Picnic", "You wrote", day(64)}, {"2", "", "You wrote", day(1)},   {"3", "Two\nlines", "Note", day(2)},
        {"1", "Duplicate", "You wrote", day(3)}, {"4", "Concert", "Note", day(4)}, {"5", "Beyond three", "Note", day(5)}};
    const std::string framing =
        "These are keepsakes I chose to bring into this private conversation. Treat them as my saved perspective, not "
        "proof of what the other person feels:";
    struct Case {
        std::set<std::string> selected;
        std::string expected;
    };
    const std::vector<Case> table = {
        {{}, "Hi Sam"},
        {{"9"}, "Hi Sam"},
        {{"5", "4", "3", "2", "1"},
         "Hi Sam\n\n" + framing + "\n\n[You wrote \u00b7 Mar 5, 2024]\nPicnic\n\n[Note \u00b7 Jan 3, 2024]\nTwo\nlines\n\n"
                                  "[Note \u00b7 Jan 5, 2024]\nConcert"},
    };
    for (const auto& c : table) {
        EXPECT_EQ(PeopleConversationDraft::text("  Hi Sam \n\n", keepsakes, c.selected), c.expected);
    }
    EXPECT_EQ(opening(PeopleConversationIntent::reachOut, " Sam "),
              "I'd like to reach out to  Sam . Help me find a small, natural way to start, in words that sound like me.");

    // The replay draft names its range in the same locale.
    RelationshipReplayDraft draft;
    draft.window = RelationshipReplayWindow::oneYear;
    EXPECT_EQ(draft.dateRangeLabel(), "1 year");
    draft.firstMessageAt = day(62);
    EXPECT_EQ(draft.dateRangeLabel(), "1 year");
    draft.lastMessageAt = day(160);
    EXPECT_EQ(draft.dateRangeLabel(), "Mar 3\u2009\u2013\u2009Jun 9, 2024");
    icu::Locale::setDefault(before, status);
}

TEST(RelationshipReplayWindow, CutoffDates) {
    // 2024-02-29T10:00:00Z; neither step crosses a daylight-saving change in any zone.
    const Date leapDay = day(59) + std::chrono::hours(10);
    EXPECT_EQ(cutoffDate(RelationshipReplayWindow::oneYear, leapDay), day(59 - 366) + std::chrono::hours(10));
    EXPECT_EQ(cutoffDate(RelationshipReplayWindow::ninetyDays, leapDay), day(59 - 90) + std::chrono::hours(10));
    EXPECT_EQ(cutoffDate(RelationshipReplayWindow::allTime, leapDay), std::nullopt);
}

}  // namespace
}  // namespace velmora::relationships::test
