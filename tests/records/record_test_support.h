#pragma once
#include <string>
#include <vector>

#include "records/json_coding.h"

namespace velmora::records::test {

inline Json json(const std::string& text) { return parseJSON(text); }

// The keys of a written object, in the order they were written.
inline std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

}  // namespace velmora::records::test
