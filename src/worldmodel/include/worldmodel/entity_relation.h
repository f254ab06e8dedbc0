#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "worldmodel/consolidation_records.h"
#include "worldmodel/internet_date.h"

namespace velmora::worldmodel {

// A typed link from one entity to another.
struct EntityRelation {
    std::string id;
    std::string sourceEntityID;
    std::string relationType;
    std::string targetEntityID;
    std::vector<std::string> evidenceIDs;
    double confidence = 0;
    bool userConfirmed = false;
    Date firstObservedAt{};
    Date lastObservedAt{};
    std::optional<PersonalWorldDerivation> derivation;

    friend bool operator==(const EntityRelation&, const EntityRelation&) = default;
};

void to_json(nlohmann::ordered_json& out, const EntityRelation& value);
void from_json(const nlohmann::ordered_json& in, EntityRelation& value);

}  // namespace velmora::worldmodel
