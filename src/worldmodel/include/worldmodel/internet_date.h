#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "records/dates.h"

namespace velmora::worldmodel {

// Microseconds, as the records keep them, so every year a stored text can name reads.
using Date = records::Date;

// ISO-8601 internet date-time with whole seconds and a zone designator:
// "2025-03-14T09:30:00Z" or "2025-03-14T10:30:00+01:00". Fractions and date-only
// forms are refused.
std::optional<Date> parseInternetDate(std::string_view text);

// Written in UTC with "Z"; a fraction of a second is dropped (rounded down).
std::string formatInternetDate(Date date);

// The date rounded down to a whole second, as it reads back after being stored.
Date wholeSeconds(Date date);
Date wholeSeconds(std::chrono::system_clock::time_point date);

}  // namespace velmora::worldmodel
