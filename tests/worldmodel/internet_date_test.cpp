#include <gtest/gtest.h>

#include "worldmodel/internet_date.h"

namespace velmora::worldmodel {
namespace {

using namespace std::chrono;

TEST(InternetDate, ReadsZonesAndRefusesOtherForms) {
    const Date utc = sys_days{2025y / March / 14} + 9h + 30min;
    struct Case {
        const char* text;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"2025-03-14T09:30:00Z", utc},
        {"2025-03-14T10:30:00+01:00", utc},
        {"2025-03-14T04:00:00-05:30", utc},
        {"2024-02-29T00:00:00Z", sys_days{2024y / February / 29}},
        {"2025-03-14T09:30:00.5Z", std::nullopt},   // fractions are refused
        {"2025-03-14", std::nullopt},               // date only
        {"2025-03-14T09:30:00", std::nullopt},      // no zone
        {"2025-03-14 09:30:00Z", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},     // not a leap year
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-03-14T24:00:00Z", std::nullopt},
        {"2025-03-14T09:30:60Z", std::nullopt},
        {"2025-03-14T09:30:00+0100", std::nullopt},
        {"2025-03-14T09:30:00z", std::nullopt},
        {"2025-03-14T09:30:00Z ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseInternetDate(c.text), c.expected) << c.text;
    }
}

TEST(InternetDate, WritesUtcWholeSeconds) {
    const Date date = sys_days{1999y / December / 31} + 23h + 59min + 59s + 999ms;
    EXPECT_EQ(formatInternetDate(date), "1999-12-31T23:59:59Z");
    EXPECT_EQ(parseInternetDate(formatInternetDate(date)), wholeSeconds(date));
    EXPECT_EQ(formatInternetDate(Date{}), "1970-01-01T00:00:00Z");
    for (const char* text : {"0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z", "4001-01-01T00:00:00Z"}) {
        EXPECT_EQ(formatInternetDate(*parseInternetDate(text)), text);  // far dates do not overflow
    }
}

}  // namespace
}  // namespace velmora::worldmodel
