#pragma once
#include "records/dates.h"

namespace velmora::vault {

// The records' date, so the vault reads, writes and refuses dates as every other module
// does. The vault's texts keep the fraction of a second (records::SecondFraction::kept).
using Date = records::Date;

}  // namespace velmora::vault
