#include "worldmodel/consolidation_privacy_explanation.h"

#include "evidence_index.h"

namespace velmora::worldmodel::PersonalWorldModelPrivacyExplanation {
namespace {

using Type = PersonalEvidenceType;

// The section (0 to 3) that lists supporting evidence of this type.
int sectionOf(Type type) {
    switch (type) {
        case Type::userStatement:
        case Type::userConfirmation: return 0;
        case Type::sourceRecord:
        case Type::behavioralAggregate: return 1;
        case Type::velmoraDerived:
        case Type::systemProjection: return 2;
        case Type::tolvaInference:
        case Type::reviewedInterpretation: return 3;
    }
    return 3;
}

}  // namespace

std::vector<Section> sections(const PersonalBelief& belief, const PersonalWorldModel& model) {
    const EvidenceIndex index(model.evidence);
    std::vector<Section> all{{"You explicitly said", {}},
                             {"I observed", {}},
                             {"Velmora derived", {}},
                             {"My working interpretation", {}},
                             {"Evidence against", {}},
                             {"What would change my mind", {}}};
    for (const auto& record : index.resolve(belief.evidenceForIDs)) {
        all[static_cast<std::size_t>(sectionOf(record.evidenceType))].items.push_back(record.content);
    }
    for (const auto& record : index.resolve(belief.evidenceAgainstIDs)) all[4].items.push_back(record.content);

    if (belief.status == PersonalBeliefStatus::userConfirmed) {
        all[5].items.push_back("You are the authority here. I would revise this if you told me it no longer fits.");
    } else if (!all[4].items.empty()) {
        all[5].items.push_back(
            "I'd weaken this read if the contradictory pattern kept showing up, or if you said I've misunderstood what "
            "was driving these choices.");
    } else {
        all[5].items.push_back(
            "I'd change this read if newer situations consistently looked different, or if you told me I've "
            "misunderstood what mattered.");
    }
    std::vector<Section> shown;
    for (auto& section : all) {
        if (!section.items.empty()) shown.push_back(std::move(section));
    }
    return shown;
}

}  // namespace velmora::worldmodel::PersonalWorldModelPrivacyExplanation
