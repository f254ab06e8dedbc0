#pragma once
// The peak resident memory of this process so far (VmHWM), for benchmarks that run each case
// in a child process of its own.
#include <fstream>
#include <string>

namespace velmora::bench {

inline double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

}  // namespace velmora::bench
