#include <gtest/gtest.h>

#include "records/dates.h"
#include "records/lists.h"
#include "records/text.h"

namespace velmora::records {
namespace {

TEST(Text, UnicodeRules) {
    EXPECT_EQ(text::trimmed(" \t\n\u00A0\u2003 a b \r\n"), "a b");
    EXPECT_EQ(text::trimmed(" \n "), "");
    EXPECT_EQ(text::uppercased("straße bot"), "STRASSE BOT");
    EXPECT_EQ(text::fileSafe("A.B+C"), "a-b-c");
    EXPECT_EQ(text::fileSafe("Émile_9@x"), "émile-9-x");
    EXPECT_EQ(text::fileSafe(""), "");
    EXPECT_EQ(text::numericCharacters("(555) ½-١٢"), "555½١٢");
    EXPECT_EQ(text::capitalizedWords("nIGHT  life"), "Night  Life");
}

TEST(Dates, ISO8601WholeSecondsInUTC) {
    const struct {
        const char* text;
        const char* written;  // nullptr: refused
    } cases[] = {
        {"2024-02-29T23:59:59Z", "2024-02-29T23:59:59Z"},
        {"2024-03-01T01:30:00+02:00", "2024-02-29T23:30:00Z"},
        {"2024-03-01T01:30:00-00:30", "2024-03-01T02:00:00Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"1012-01-02T03:04:05Z", "1012-01-02T03:04:05Z"},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
        {"2023-02-29T00:00:00Z", nullptr},
        {"2024-01-01T00:00:00.5Z", nullptr},
        {"2024-01-01 00:00:00Z", nullptr},
        {"2024-01-01T24:00:00Z", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto date = parseISO8601(c.text);
        EXPECT_EQ(date.has_value(), c.written != nullptr) << c.text;
        if (date && c.written) {
            EXPECT_EQ(iso8601Text(*date), c.written);
        }
    }
    const Date withFraction = *parseISO8601("2024-01-01T00:00:00Z") + std::chrono::milliseconds(999);
    EXPECT_EQ(iso8601Text(withFraction), "2024-01-01T00:00:00Z");
    EXPECT_EQ(iso8601Text(dateFromReferenceSeconds(0)), "2001-01-01T00:00:00Z");
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(*parseISO8601("2001-01-01T00:01:00Z")), 60.0);
}

// The fraction of a second, where a store keeps it: written only when present, read to the
// microsecond, and the whole-seconds form stays as strict as before.
TEST(Dates, ISO8601WithAKeptFraction) {
    using namespace std::chrono;
    constexpr auto kept = SecondFraction::kept;
    const struct {
        const char* text;
        const char* written;  // nullptr: refused
    } cases[] = {
        {"2024-01-01T00:00:00.5Z", "2024-01-01T00:00:00.5Z"},
        {"2024-01-01T00:00:00.000Z", "2024-01-01T00:00:00Z"},
        {"2024-01-01T02:00:00.123456789+02:00", "2024-01-01T00:00:00.123456Z"},
        {"1012-05-01T00:00:00.000001Z", "1012-05-01T00:00:00.000001Z"},
        {"2024-01-01T00:00:00Z", "2024-01-01T00:00:00Z"},
        {"2024-01-01T00:00:00.Z", nullptr},
        {"2024-01-01T00:00:00.5", nullptr},
        {"2024-01-01T00:00:00,5Z", nullptr},
    };
    for (const auto& c : cases) {
        const auto date = parseISO8601(c.text, kept);
        EXPECT_EQ(date.has_value(), c.written != nullptr) << c.text;
        if (date && c.written) {
            EXPECT_EQ(iso8601Text(*date, kept), c.written) << c.text;
        }
    }
    const Date date = *parseISO8601("2024-01-01T00:00:00Z") + milliseconds(250);
    EXPECT_EQ(iso8601Text(date), "2024-01-01T00:00:00Z");
    EXPECT_EQ(iso8601Text(date, kept), "2024-01-01T00:00:00.25Z");
}

}  // namespace
}  // namespace velmora::records

TEST(TextLists, ListsReadAsASentenceJoinsThem) {
    using velmora::records::text::listed;
    EXPECT_EQ(listed({}), "");
    EXPECT_EQ(listed({"your Tolva chat"}), "your Tolva chat");
    EXPECT_EQ(listed({"your Tolva chat", "this Messages thread"}), "your Tolva chat and this Messages thread");
    EXPECT_EQ(listed({"memories", "Tolva's read", "web rhythm"}), "memories, Tolva's read, and web rhythm");
    EXPECT_EQ(listed({"Zoë", "Ōta", "李"}), "Zoë, Ōta, and 李");
}
