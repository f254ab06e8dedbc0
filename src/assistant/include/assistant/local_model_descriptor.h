#pragma once
#include <string>

namespace velmora::assistant {

// The active on-device model as the turn pipeline reads it. The catalog fills the two
// derived labels (the short name and the context-length label).
struct LocalModelDescriptor {
    std::string id;
    std::string displayName;
    std::string tagline;
    std::string compactDisplayName;
    std::string runtimeContextLabel;  // e.g. "32k input cap"
};

}  // namespace velmora::assistant
