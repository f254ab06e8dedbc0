#include "records/context_bundle.h"

namespace velmora::records {

namespace {

template <class T>
Json writeRecords(const std::vector<T>& items) {
    return writeList(items, [](const T& item) { return item.toJSON(); });
}

}  // namespace

VelmoraContextFact VelmoraContextFact::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.string("id"), object.string("title"), object.string("value")};
}

Json VelmoraContextFact::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["title"] = title;
    out["value"] = value;
    return out;
}

VelmoraStandoutTrait VelmoraStandoutTrait::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.string("id"), object.string("name"), object.number("score"), object.optionalString("category")};
}

Json VelmoraStandoutTrait::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name;
    out["score"] = score;
    putIfPresent(out, "category", category);
    return out;
}

VelmoraContextMemory VelmoraContextMemory::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.string("id"), object.string("summary")};
}

Json VelmoraContextMemory::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["summary"] = summary;
    return out;
}

VelmoraContextRecap VelmoraContextRecap::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.string("id"), object.string("title"), object.string("summary")};
}

Json VelmoraContextRecap::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["title"] = title;
    out["summary"] = summary;
    return out;
}

VelmoraContextBundle VelmoraContextBundle::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    VelmoraContextBundle bundle;
    bundle.profileSummary = object.string("profileSummary");
    bundle.profileFacts = object.list("profileFacts", &VelmoraContextFact::fromJSON);
    bundle.standoutTraits = object.list("standoutTraits", &VelmoraStandoutTrait::fromJSON);
    bundle.memories = object.list("memories", &VelmoraContextMemory::fromJSON);
    bundle.recaps = object.list("recaps", &VelmoraContextRecap::fromJSON);
    return bundle;
}

Json VelmoraContextBundle::toJSON() const {
    Json out = Json::object();
    out["profileSummary"] = profileSummary;
    out["profileFacts"] = writeRecords(profileFacts);
    out["standoutTraits"] = writeRecords(standoutTraits);
    out["memories"] = writeRecords(memories);
    out["recaps"] = writeRecords(recaps);
    return out;
}

}  // namespace velmora::records
