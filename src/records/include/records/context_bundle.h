#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/json_coding.h"

namespace velmora::records {

struct VelmoraContextFact {
    std::string id;
    std::string title;
    std::string value;

    bool operator==(const VelmoraContextFact&) const = default;
    static VelmoraContextFact fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct VelmoraStandoutTrait {
    std::string id;
    std::string name;
    double score = 0;  // a NaN score is never equal to another
    std::optional<std::string> category;

    bool operator==(const VelmoraStandoutTrait&) const = default;
    static VelmoraStandoutTrait fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct VelmoraContextMemory {
    std::string id;
    std::string summary;

    bool operator==(const VelmoraContextMemory&) const = default;
    static VelmoraContextMemory fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct VelmoraContextRecap {
    std::string id;
    std::string title;
    std::string summary;

    bool operator==(const VelmoraContextRecap&) const = default;
    static VelmoraContextRecap fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

// The account's compact context for prompts.
struct VelmoraContextBundle {
    std::string profileSummary;
    std::vector<VelmoraContextFact> profileFacts;
    std::vector<VelmoraStandoutTrait> standoutTraits;
    std::vector<VelmoraContextMemory> memories;
    std::vector<VelmoraContextRecap> recaps;

    bool operator==(const VelmoraContextBundle&) const = default;
    static VelmoraContextBundle fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

}  // namespace velmora::records
