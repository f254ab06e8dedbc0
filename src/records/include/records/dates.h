#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "records/json_coding.h"

// The two date forms the records write: ISO-8601 text in UTC with whole seconds
// (the local stores) and seconds since 2001-01-01T00:00:00Z (token expiry, benchmarks).
namespace velmora::records {

// Microseconds cover every year an ISO-8601 text can name.
using Date = std::chrono::sys_time<std::chrono::microseconds>;
Date currentDate();

// Whether the text carries a fraction of a second. The records' own form has none: a
// fraction is dropped when written and refused when read. The vault keeps it (to the
// microsecond), so a stored date reads back equal.
enum class SecondFraction { none, kept };

// "yyyy-MM-ddTHH:mm:ssZ"; with `kept`, ".ffffff" (trailing zeros left out) before the "Z"
// when the date has a fraction.
std::string iso8601Text(Date date, SecondFraction fraction = SecondFraction::none);
// Accepts "yyyy-MM-ddTHH:mm:ss" followed by "Z" or an offset "+HH:MM" / "-HH:MM"; with
// `kept`, also a fraction of one or more digits after the seconds (digits past the
// microsecond are dropped).
std::optional<Date> parseISO8601(std::string_view text, SecondFraction fraction = SecondFraction::none);

// 2001-01-01T00:00:00Z, the reference date of the seconds form.
inline constexpr std::chrono::seconds kReferenceDateSinceUnixEpoch{978307200};
double secondsSinceReferenceDate(Date date);
Date dateFromReferenceSeconds(double seconds);

// JSON coding of an ISO-8601 date; a string that is not one fails with dataCorrupted.
Json writeISO8601(Date date);
Date readISO8601(const Json& value, std::string_view path);

}  // namespace velmora::records
