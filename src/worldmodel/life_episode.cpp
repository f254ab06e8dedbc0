#include "worldmodel/life_episode.h"

#include "dated_fields.h"

namespace velmora::worldmodel {

void to_json(nlohmann::ordered_json& out, const LifeEpisode& v) {
    out = nlohmann::ordered_json::object();
    json::putEpisodeHead(out, v);
    out["evidenceIDs"] = v.evidenceIDs;
    out["beliefIDs"] = v.beliefIDs;
    out["confidence"] = v.confidence;
    out["userConfirmed"] = v.userConfirmed;
    out["status"] = std::string(rawValue(v.status));
    json::putOptional(out, "derivation", v.derivation);
}

void from_json(const nlohmann::ordered_json& in, LifeEpisode& v) {
    json::object(in, "episode");
    json::readEpisodeHead(in, v);
    v.evidenceIDs = json::requiredStrings(in, "evidenceIDs");
    v.beliefIDs = json::requiredStrings(in, "beliefIDs");
    v.confidence = json::requiredNumber(in, "confidence");
    v.userConfirmed = json::requiredBool(in, "userConfirmed");
    v.status = json::requiredEnum<LifeEpisodeStatus>(in, "status");
    v.derivation = json::optionalRecord<PersonalWorldDerivation>(in, "derivation");
}

}  // namespace velmora::worldmodel
