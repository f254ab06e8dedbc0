#pragma once
// Made-up sentences from a small everyday vocabulary, the same for a seed on every run.
#include <string>

namespace velmora::bench {

inline const char* const kSampleWords[] = {
    "garden", "night", "shift", "sister", "lisbon", "running", "coffee", "sleep", "work", "friend",
    "dinner", "music", "travel", "book", "plan", "weekend", "doctor", "family", "movie", "walk",
    "rain", "train", "birthday", "call", "message", "photo", "recipe", "gym"};

inline std::string sentence(unsigned seed, int words) {
    std::string out;
    for (int i = 0; i < words; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i) out += ' ';
        out += kSampleWords[(seed >> 16) % (sizeof(kSampleWords) / sizeof(*kSampleWords))];
    }
    return out;
}

}  // namespace velmora::bench
