#pragma once
#include <string>

#include "records/dates.h"

namespace velmora::records {

// The date relative to now in the largest whole unit, unit names in full, in the current
// locale: "5 minutes ago", "in 2 hours", "0 seconds ago".
std::string relativeDateText(Date date, Date now);

}  // namespace velmora::records
