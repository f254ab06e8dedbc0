#include "records/local_generated_image.h"

#include <cctype>

namespace velmora::records {

LocalGeneratedImage LocalGeneratedImage::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    LocalGeneratedImage image;
    image.id = object.string("id");
    image.prompt = object.string("prompt");
    image.negativePrompt = object.optionalString("negativePrompt");
    image.fileURL = object.string("fileURL");
    if (image.fileURL.empty()) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, object.pathTo("fileURL"), "Invalid URL string.");
    }
    image.createdAt = object.record("createdAt", readISO8601);
    image.modelID = object.string("modelID");
    image.modelDisplayName = object.string("modelDisplayName");
    image.laneTitle = object.string("laneTitle");
    image.localSessionID = object.optionalString("localSessionID");
    image.seed = object.optionalUInt32("seed");
    image.duration = object.optionalNumber("duration");
    return image;
}

Json LocalGeneratedImage::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["prompt"] = prompt;
    putIfPresent(out, "negativePrompt", negativePrompt);
    out["fileURL"] = fileURL;
    out["createdAt"] = writeISO8601(createdAt);
    out["modelID"] = modelID;
    out["modelDisplayName"] = modelDisplayName;
    out["laneTitle"] = laneTitle;
    putIfPresent(out, "localSessionID", localSessionID);
    putIfPresent(out, "seed", seed);
    putIfPresent(out, "duration", duration);
    return out;
}

std::string LocalGeneratedImage::fileURLText(const std::filesystem::path& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const unsigned char c : absolutePath.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<std::filesystem::path> LocalGeneratedImage::filePath() const {
    constexpr std::string_view kPrefix = "file://";
    if (fileURL.rfind(kPrefix, 0) != 0) return std::nullopt;
    std::string path;
    for (std::size_t i = kPrefix.size(); i < fileURL.size(); ++i) {
        const char c = fileURL[i];
        if (c == '%' && i + 2 < fileURL.size() && std::isxdigit(static_cast<unsigned char>(fileURL[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(fileURL[i + 2]))) {
            path += static_cast<char>(std::stoi(fileURL.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += c;
        }
    }
    if (path.empty() || path.front() != '/') return std::nullopt;
    return std::filesystem::path(path);
}

}  // namespace velmora::records
