#pragma once
// Wall and CPU clocks shared by the runtime's benchmarks.
#include <chrono>
#include <ctime>

namespace velmora::lm::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// CPU time of `clock` (a thread's or the process's), so figures hold while other programs load the machine.
inline double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace velmora::lm::bench
