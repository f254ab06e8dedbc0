#include "worldmodel/internet_date.h"

namespace velmora::worldmodel {

using std::chrono::floor;

// The records' ISO-8601 form: whole seconds, "Z" or a numeric offset when read, UTC when written.
std::optional<Date> parseInternetDate(std::string_view text) { return records::parseISO8601(text); }

std::string formatInternetDate(Date date) { return records::iso8601Text(date); }

Date wholeSeconds(Date date) { return floor<std::chrono::seconds>(date); }

Date wholeSeconds(std::chrono::system_clock::time_point date) { return floor<std::chrono::seconds>(date); }

}  // namespace velmora::worldmodel
