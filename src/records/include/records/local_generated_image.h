#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "records/dates.h"
#include "records/json_coding.h"

namespace velmora::records {

// One image generated on the device, carried by the message it belongs to.
struct LocalGeneratedImage {
    std::string id;
    std::string prompt;
    std::optional<std::string> negativePrompt;
    std::string fileURL;  // absolute "file://" URL text
    Date createdAt;
    std::string modelID;
    std::string modelDisplayName;
    std::string laneTitle;
    std::optional<std::string> localSessionID;
    std::optional<std::uint32_t> seed;
    std::optional<double> duration;

    bool operator==(const LocalGeneratedImage&) const = default;

    static LocalGeneratedImage fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;

    // "file://" URL text of an absolute path, percent-encoding what a URL path cannot hold.
    static std::string fileURLText(const std::filesystem::path& absolutePath);
    // The local path of fileURL; nullopt when it is not a "file://" URL.
    std::optional<std::filesystem::path> filePath() const;
};

}  // namespace velmora::records
