#pragma once
#include <optional>
#include <string>

#include "lifecontext/life_context_records.h"

// The date styles of the builder's texts, through ICU in the default locale, calendar and
// time zone. Formatters are made once per thread.
namespace velmora::lifecontext::wording {

std::string abbreviatedDateTime(Date date);  // medium date, short time
std::string abbreviatedDate(Date date);      // medium date
std::string shortTime(Date date);
std::string weekdayName(Date date);          // wide weekday name alone
// Full month name and day, no year; nullopt when the date cannot be formed.
std::optional<std::string> monthDay(int month, int day);

// "yyyy-MM" of the user's calendar in POSIX digits, its month label "LLLL yyyy" in the user's
// locale, and the start of the month a key names.
class MonthWording {
public:
    MonthWording();
    ~MonthWording();
    std::string key(Date date) const;
    std::optional<Date> monthStart(const std::string& key) const;
    std::string label(Date monthStart) const;
    bool isWeekend(Date date) const;
    int hourOfDay(Date date) const;

private:
    struct Formatters;
    Formatters* formatters_;
};

// "yyyy-MM-dd" in the Gregorian calendar and the local time zone; and back to the start of
// that local day.
std::string dayKey(Date date);
std::optional<Date> dayStart(const std::string& dayKey);

double toUDate(Date date);
Date fromUDate(double udate);

}  // namespace velmora::lifecontext::wording
