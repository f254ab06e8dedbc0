#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::lm_run {

struct Options {
    std::string model;
    std::string prompt;
    bool raw = false;
    bool json = false;
    float temperature = 0.0f;   // greedy unless asked otherwise
    int topK = 40;
    float topP = 0.95f;
    std::uint64_t seed = 0;
    std::int64_t maxTokens = 256;
    int threads = 0;
    std::string image;        // a picture placed before the prompt (chat turns only)
    std::string projector;    // the model's vision projector; empty: the one mmproj file beside the model
    int imageTokens = 280;    // the most tokens the picture may take
    bool help = false;
};

// Parses the command line (without the program name). Throws std::invalid_argument with a message
// for the user on an unknown flag, a missing value or a value out of range.
Options parseOptions(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace velmora::lm_run
