#include "records/local_context_pack.h"

namespace velmora::records {

LocalContextPackItem LocalContextPackItem::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    LocalContextPackItem item;
    item.id = object.string("id");
    item.kind = object.record("kind", readStrictEnum<LocalContextPackItemKind>);
    item.title = object.string("title");
    item.preview = object.string("preview");
    item.destination = object.record("destination", readMessageSourceDestination);
    return item;
}

Json LocalContextPackItem::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["kind"] = writeEnum(kind);
    out["title"] = title;
    out["preview"] = preview;
    out["destination"] = writeEnum(destination);
    return out;
}

LocalContextPack LocalContextPack::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    LocalContextPack pack;
    pack.id = object.string("id");
    pack.sourceTitle = object.string("sourceTitle");
    pack.intentTitle = object.string("intentTitle");
    pack.depthTitle = object.string("depthTitle");
    pack.summary = object.string("summary");
    pack.privacyNote = object.string("privacyNote");
    pack.signalCount = object.int64("signalCount");
    pack.vaultDocumentCount = object.int64("vaultDocumentCount");
    pack.items = object.list("items", &LocalContextPackItem::fromJSON);
    return pack;
}

Json LocalContextPack::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["sourceTitle"] = sourceTitle;
    out["intentTitle"] = intentTitle;
    out["depthTitle"] = depthTitle;
    out["summary"] = summary;
    out["privacyNote"] = privacyNote;
    out["signalCount"] = signalCount;
    out["vaultDocumentCount"] = vaultDocumentCount;
    out["items"] = writeList(items, [](const auto& item) { return item.toJSON(); });
    return out;
}

}  // namespace velmora::records
