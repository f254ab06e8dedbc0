#pragma once
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "inference/local_model_descriptor.h"

// The stored form of one custom model: eleven keys, all required when reading.
namespace velmora::inference {

nlohmann::ordered_json customDescriptorRecord(const LocalModelDescriptor& descriptor);

struct CustomDescriptorReading {
    enum class Outcome {
        usable,         // descriptor holds the model
        badAddress,     // well formed, but an address does not parse: dropped at the next write
        unusable,       // malformed, or names that are not plain: kept as stored
    };
    Outcome outcome;
    std::optional<LocalModelDescriptor> descriptor;
};

CustomDescriptorReading readCustomDescriptorRecord(const nlohmann::ordered_json& record);

// An absolute address: a scheme, ":" and printable ASCII without spaces.
bool isWebAddress(std::string_view text);

}  // namespace velmora::inference
