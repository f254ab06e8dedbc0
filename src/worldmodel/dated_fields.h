#pragma once
#include "worldmodel/json_fields.h"

// Fields that events and episodes share with the drafts that propose them.
namespace velmora::worldmodel::json {

template <class Event>
void putEventHead(Json& out, const Event& v) {
    out["id"] = v.id;
    out["type"] = std::string(rawValue(v.type));
    out["title"] = v.title;
    out["summary"] = v.summary;
    putDate(out, "occurredAt", v.occurredAt);
    putOptionalDate(out, "endDate", v.endDate);
    out["entityIDs"] = v.entityIDs;
}

template <class Event>
void readEventHead(const Json& in, Event& v) {
    v.id = requiredString(in, "id");
    v.type = requiredEnum<decltype(v.type)>(in, "type");
    v.title = requiredString(in, "title");
    v.summary = requiredString(in, "summary");
    v.occurredAt = requiredDate(in, "occurredAt");
    v.endDate = optionalDate(in, "endDate");
    v.entityIDs = requiredStrings(in, "entityIDs");
}

template <class Episode>
void putEpisodeHead(Json& out, const Episode& v) {
    out["id"] = v.id;
    out["title"] = v.title;
    out["summary"] = v.summary;
    putDate(out, "startDate", v.startDate);
    putOptionalDate(out, "endDate", v.endDate);
    out["entityIDs"] = v.entityIDs;
}

template <class Episode>
void readEpisodeHead(const Json& in, Episode& v) {
    v.id = requiredString(in, "id");
    v.title = requiredString(in, "title");
    v.summary = requiredString(in, "summary");
    v.startDate = requiredDate(in, "startDate");
    v.endDate = optionalDate(in, "endDate");
    v.entityIDs = requiredStrings(in, "entityIDs");
}

}  // namespace velmora::worldmodel::json
