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

enum class PersonalEntityType { person, selfEntity, project, organization, place, interest, goal };

template <>
struct RawValues<PersonalEntityType> {
    static constexpr std::array<std::string_view, 7> names{"person",   "selfEntity", "project", "organization",
                                                           "place",    "interest",   "goal"};
};

// The user's own entity.
inline constexpr std::string_view kSelfEntityID = "entity:self";

// A person, the user, a project, place or other thing.
struct PersonalEntity {
    std::string id;
    PersonalEntityType type = PersonalEntityType::person;
    std::string canonicalName;
    std::vector<std::string> aliases;
    Date createdAt{};
    Date updatedAt{};
    bool userConfirmed = false;
    std::optional<PersonalWorldDerivation> derivation;

    // The aliases trimmed, without empty ones, in first-seen order, dropping each whose folded
    // form (case and diacritics folded) equals the canonical name's or an earlier kept alias's.
    static std::vector<std::string> normalizedAliases(const std::vector<std::string>& aliases,
                                                      std::string_view canonicalName);

    friend bool operator==(const PersonalEntity&, const PersonalEntity&) = default;
};

void to_json(nlohmann::ordered_json& out, const PersonalEntity& value);
void from_json(const nlohmann::ordered_json& in, PersonalEntity& value);

}  // namespace velmora::worldmodel
