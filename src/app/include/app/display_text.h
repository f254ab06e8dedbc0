#pragma once
#include <QString>
#include <cstdint>

#include "records/dates.h"

namespace velmora::app {

// A byte count as a file size in decimal units: "0 KB", "812 KB", "4.2 MB", "1.34 GB".
QString fileSizeText(std::uint64_t bytes);
// How long ago (or from now) a moment is, in the user's locale: "5 minutes ago", "yesterday".
QString relativeDateText(records::Date when, records::Date now);

}  // namespace velmora::app
