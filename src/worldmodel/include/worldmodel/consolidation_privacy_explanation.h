#pragma once
#include <string>
#include <vector>

#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel::PersonalWorldModelPrivacyExplanation {

// One titled group of lines explaining where a belief comes from.
struct Section {
    std::string title;
    std::vector<std::string> items;  // never empty in a returned section
    friend bool operator==(const Section&, const Section&) = default;
};

// The belief's supporting evidence grouped by how it was learned, the evidence against it and
// what would change the assistant's mind; sections without items are left out.
std::vector<Section> sections(const PersonalBelief& belief, const PersonalWorldModel& model);

}  // namespace velmora::worldmodel::PersonalWorldModelPrivacyExplanation
