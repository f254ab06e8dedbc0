#pragma once
// Clocks the benchmarks read: wall time since a start, and this thread's CPU time; and the machine's
// load, which every figure should be read with.
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace velmora::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread: on a busy machine it leaves out the time the thread waited.
inline double threadCPUMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The load averages over 1, 5 and 15 minutes, as uptime prints them.
inline std::string loadAverage() {
    double load[3] = {};
    if (::getloadavg(load, 3) != 3) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

}  // namespace velmora::bench
