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

enum class PersonalBeliefStatus { tentative, supported, userConfirmed, disputed, outdated, superseded };

template <>
struct RawValues<PersonalBeliefStatus> {
    static constexpr std::array<std::string_view, 6> names{"tentative", "supported", "userConfirmed",
                                                           "disputed",  "outdated",  "superseded"};
};

enum class PersonalBeliefUserVerdict { accurate, partlyAccurate, inaccurate, unsure, notForMe };

template <>
struct RawValues<PersonalBeliefUserVerdict> {
    static constexpr std::array<std::string_view, 5> names{"accurate", "partlyAccurate", "inaccurate", "unsure",
                                                           "notForMe"};
};

// One belief about an entity.
struct PersonalBelief {
    std::string id;
    std::string subjectEntityID;
    std::string predicate;
    std::string claim;
    PersonalBeliefStatus status = PersonalBeliefStatus::tentative;
    double confidence = 0;  // 0...1
    std::vector<std::string> evidenceForIDs;
    std::vector<std::string> evidenceAgainstIDs;
    Date firstObservedAt{};
    Date lastUpdatedAt{};
    // No verdict until the user gives one; a stored belief without the key reads as none.
    std::optional<PersonalBeliefUserVerdict> userVerdict;
    std::optional<std::string> supersedesBeliefID;
    std::optional<std::string> supersededByBeliefID;
    std::vector<std::string> contextTags;
    std::optional<PersonalWorldDerivation> derivation;

    // Neither outdated nor superseded, and not rejected by the user (no verdict counts as current).
    bool isCurrent() const;

    friend bool operator==(const PersonalBelief&, const PersonalBelief&) = default;
};

void to_json(nlohmann::ordered_json& out, const PersonalBelief& value);
void from_json(const nlohmann::ordered_json& in, PersonalBelief& value);

}  // namespace velmora::worldmodel
