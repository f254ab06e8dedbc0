#include "records/message_source.h"

namespace velmora::records {

MessageSourceDestination readMessageSourceDestination(const Json& value, std::string_view path) {
    const std::string text = readString(value, path);
    if (text == "profile") return MessageSourceDestination::profile;
    if (text == "models") return MessageSourceDestination::models;
    return MessageSourceDestination::none;
}

MessageSourceLink MessageSourceLink::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    MessageSourceLink link;
    link.id = object.string("id");
    link.title = object.string("title");
    link.preview = object.string("preview");
    link.destination = object.record("destination", readMessageSourceDestination);
    return link;
}

Json MessageSourceLink::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["title"] = title;
    out["preview"] = preview;
    out["destination"] = writeEnum(destination);
    return out;
}

}  // namespace velmora::records
