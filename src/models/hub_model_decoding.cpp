#include <nlohmann/json.hpp>

#include "models/model_discovery_service.h"

namespace velmora::models {
namespace {

using Json = nlohmann::json;

// Absent, null and wrongly typed values all read as absent: the hub's answers are outside input.
std::optional<std::string> text(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}
std::optional<std::int64_t> integer(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}
std::optional<bool> boolean(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

Json parse(std::string_view body) {
    Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_array()) throw ModelDiscoveryError::badResponse();
    return json;
}

HubModel decodeModel(const Json& entry) {
    if (!entry.is_object()) throw ModelDiscoveryError::badResponse();
    HubModel model;
    model.id = text(entry, "id");
    model.modelID = text(entry, "modelId");
    if (const auto gated = entry.find("gated"); gated != entry.end() && !gated->is_null()) {
        if (gated->is_boolean()) {
            model.gated = gated->get<bool>();
        } else {
            model.gated = gated->is_string() ? gated->get<std::string>() : std::string();
        }
    }
    model.isPrivate = boolean(entry, "private");
    model.downloads = integer(entry, "downloads");
    model.likes = integer(entry, "likes");
    model.lastModified = text(entry, "lastModified");
    model.pipelineTag = text(entry, "pipeline_tag");
    model.libraryName = text(entry, "library_name");
    model.usedStorage = integer(entry, "usedStorage");
    if (const auto tags = entry.find("tags"); tags != entry.end() && tags->is_array()) {
        model.tags.emplace();
        for (const auto& tag : *tags) {
            if (tag.is_string()) model.tags->push_back(tag.get<std::string>());
        }
    }
    if (const auto siblings = entry.find("siblings"); siblings != entry.end() && siblings->is_array()) {
        model.siblings.emplace();
        for (const auto& sibling : *siblings) {
            // A file without its name makes the whole answer unreadable.
            if (!sibling.is_object()) throw ModelDiscoveryError::badResponse();
            const auto name = text(sibling, "rfilename");
            if (!name) throw ModelDiscoveryError::badResponse();
            model.siblings->push_back(*name);
        }
    }
    if (const auto gguf = entry.find("gguf"); gguf != entry.end() && gguf->is_object()) {
        model.ggufArchitecture = text(*gguf, "architecture");
    }
    return model;
}

}  // namespace

std::optional<std::string> HubModel::repoID() const { return modelID ? modelID : id; }

std::vector<HubModel> ModelDiscoveryService::decodeModelList(std::string_view body) {
    std::vector<HubModel> models;
    for (const auto& entry : parse(body)) models.push_back(decodeModel(entry));
    return models;
}

std::vector<std::pair<std::string, std::uint64_t>> ModelDiscoveryService::decodeTree(std::string_view body) {
    std::vector<std::pair<std::string, std::uint64_t>> files;
    for (const auto& entry : parse(body)) {
        if (!entry.is_object() || text(entry, "type").value_or("") != "file") continue;
        const auto path = text(entry, "path");
        std::optional<std::int64_t> size;
        if (const auto lfs = entry.find("lfs"); lfs != entry.end() && lfs->is_object()) size = integer(*lfs, "size");
        if (!size) size = integer(entry, "size");
        if (path && size && *size >= 0) files.emplace_back(*path, static_cast<std::uint64_t>(*size));
    }
    return files;
}

}  // namespace velmora::models
