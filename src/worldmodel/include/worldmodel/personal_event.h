#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "worldmodel/consolidation_records.h"
#include "worldmodel/internet_date.h"
#include "worldmodel/raw_values.h"

namespace velmora::worldmodel {

enum class PersonalEventType {
    started, ended, milestone, relationshipChange, communicationChange, travel, recurringActivity, other,
};

template <>
struct RawValues<PersonalEventType> {
    static constexpr std::array<std::string_view, 8> names{
        "started", "ended", "milestone", "relationshipChange", "communicationChange", "travel", "recurringActivity",
        "other",
    };
};

// A dated event.
struct PersonalEvent {
    std::string id;
    PersonalEventType type = PersonalEventType::other;
    std::string title;
    std::string summary;
    Date occurredAt{};
    std::optional<Date> endDate;
    std::vector<std::string> entityIDs;
    std::vector<std::string> evidenceIDs;
    double confidence = 0;  // 0...1
    bool userConfirmed = false;
    std::optional<PersonalWorldDerivation> derivation;

    friend bool operator==(const PersonalEvent&, const PersonalEvent&) = default;
};

void to_json(nlohmann::ordered_json& out, const PersonalEvent& value);
void from_json(const nlohmann::ordered_json& in, PersonalEvent& value);

}  // namespace velmora::worldmodel
