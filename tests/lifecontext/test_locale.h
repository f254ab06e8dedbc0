#pragma once
#include <chrono>
#include <string>

#include "lifecontext/life_context_records.h"

namespace velmora::lifecontext::test {

// Every test runs in US English in UTC, so worded dates are known texts.
// utc(2026, 3, 14, 9, 30) is 2026-03-14T09:30:00Z.
inline Date utc(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
    using namespace std::chrono;
    return Date(sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s));
}

}  // namespace velmora::lifecontext::test
