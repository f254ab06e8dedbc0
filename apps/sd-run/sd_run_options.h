#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::sd_run {

struct Options {
    std::string model, prompt, negative, out;
    int steps = 24;
    float guidance = 7.5f;
    std::uint32_t seed = 0;  // 0: a random seed
    std::size_t width = 0, height = 0;
    bool help = false;
};

// Parses the command line (without the program name). Throws std::invalid_argument with a message
// for the user on an unknown flag, a missing value or a value out of range.
Options parseOptions(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace velmora::sd_run
