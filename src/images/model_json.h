#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "images/image_pipeline_error.h"

namespace velmora::images {

// The error for a model file that breaks its format; `file` is its path inside the model folder.
[[noreturn]] inline void throwDamaged(const std::string& file, const std::string& why) {
    throw ImagePipelineError(ImagePipelineError::Kind::damagedFile,
                             "The image model file " + file + " is damaged: " + why + ".");
}

// A model folder's JSON file that must hold an object.
inline nlohmann::json parseModelJSON(std::string_view text, const std::string& file) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        throwDamaged(file, "it is not JSON");
    }
    if (!json.is_object()) throwDamaged(file, "it is not a JSON object");
    return json;
}

}  // namespace velmora::images
