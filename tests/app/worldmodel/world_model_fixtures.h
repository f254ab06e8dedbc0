#pragma once
// The world model as the tests of the facets that feed it read it: its evidence, the belief
// review's explanations, and beliefs added to it as a load would show them.
#include <initializer_list>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/workspace/workspace_facet.h"
#include "app/worldmodel/world_model_facet.h"
#include "worldmodel/personal_world_model.h"
#include "worldmodel/personal_world_model_store.h"

namespace velmora::app::test {

inline bool quotes(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A current belief about the user.
inline worldmodel::PersonalBelief selfBelief(std::string id, std::string claim) {
    worldmodel::PersonalBelief belief;
    belief.id = std::move(id);
    belief.subjectEntityID = "entity:self";
    belief.predicate = "notes";
    belief.claim = std::move(claim);
    belief.confidence = 0.6;
    return belief;
}

// The published model's evidence, one record a line.
inline std::string evidenceText(const AppModel& m) {
    std::string text;
    if (const auto& world = m.workspace()->privateState().personalWorldModel)
        for (const auto& e : world->evidence) text += e.content + "\n";
    return text;
}

// What the profile's belief review explains, one item a line.
inline std::string beliefExplanations(const AppModel& m) {
    std::string text;
    for (const auto& belief : m.worldModel()->reviewBeliefs())
        for (const auto& section : belief.toMap().value("sections").toList())
            text += section.toMap().value("items").toStringList().join("\n").toStdString() + "\n";
    return text;
}

// Adds a belief resting on the published model's evidence that quotes any of the texts, stored
// and published as a load would show it.
inline void addBeliefQuoting(AppModel& m, worldmodel::PersonalBelief belief, std::initializer_list<std::string> texts) {
    auto world = *m.workspace()->privateState().personalWorldModel;
    for (const auto& e : world.evidence)
        for (const auto& text : texts)
            if (quotes(e.content, text)) {
                belief.evidenceForIDs.push_back(e.id);
                break;
            }
    world.beliefs.push_back(std::move(belief));
    m.services().personalWorldModelStore->save(world);
    m.workspace()->publishWorldModel(std::move(world));
}

}  // namespace velmora::app::test
