#include "worldmodel/personal_entity.h"

#include <unordered_set>

#include "unicode_text.h"
#include "worldmodel/json_fields.h"

namespace velmora::worldmodel {

std::vector<std::string> PersonalEntity::normalizedAliases(const std::vector<std::string>& aliases,
                                                           std::string_view canonicalName) {
    std::unordered_set<std::string> seen{text::folded(canonicalName)};
    std::vector<std::string> kept;
    for (const auto& alias : aliases) {
        std::string trimmedAlias = text::trimmed(alias);
        if (trimmedAlias.empty()) continue;
        if (!seen.insert(text::folded(trimmedAlias)).second) continue;
        kept.push_back(std::move(trimmedAlias));
    }
    return kept;
}

void to_json(nlohmann::ordered_json& out, const PersonalEntity& v) {
    out = nlohmann::ordered_json::object();
    out["id"] = v.id;
    out["type"] = std::string(rawValue(v.type));
    out["canonicalName"] = v.canonicalName;
    out["aliases"] = v.aliases;
    json::putDate(out, "createdAt", v.createdAt);
    json::putDate(out, "updatedAt", v.updatedAt);
    out["userConfirmed"] = v.userConfirmed;
    json::putOptional(out, "derivation", v.derivation);
}

void from_json(const nlohmann::ordered_json& in, PersonalEntity& v) {
    json::object(in, "entity");
    v.id = json::requiredString(in, "id");
    v.type = json::requiredEnum<PersonalEntityType>(in, "type");
    v.canonicalName = json::requiredString(in, "canonicalName");
    v.aliases = json::requiredStrings(in, "aliases");
    v.createdAt = json::requiredDate(in, "createdAt");
    v.updatedAt = json::requiredDate(in, "updatedAt");
    v.userConfirmed = json::requiredBool(in, "userConfirmed");
    v.derivation = json::optionalRecord<PersonalWorldDerivation>(in, "derivation");
}

}  // namespace velmora::worldmodel
