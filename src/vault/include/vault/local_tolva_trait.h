#pragma once
#include <string>
#include <vector>

namespace velmora::vault {

// An interpreted trait carried by a vault source.
struct LocalTolvaTrait {
    std::string id;
    std::string title;
    double confidence = 0;  // 0...1
    std::string summary;
    std::vector<std::string> evidence;

    // confidence × 100 rounded half away from zero, then "% match", e.g. "83% match".
    std::string confidenceLabel() const;

    bool operator==(const LocalTolvaTrait&) const = default;
};

}  // namespace velmora::vault
