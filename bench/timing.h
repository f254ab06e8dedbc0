#pragma once
// Clocks the benchmarks read: wall time since a start, and this thread's CPU time.
#include <time.h>

#include <chrono>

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

}  // namespace velmora::bench
