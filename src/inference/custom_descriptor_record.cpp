#include "custom_descriptor_record.h"

#include <cctype>
#include <cstdint>

#include "inference/local_model_store.h"

namespace velmora::inference {

nlohmann::ordered_json customDescriptorRecord(const LocalModelDescriptor& d) {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["id"] = d.id;
    record["displayName"] = d.displayName;
    record["fileName"] = d.fileName;
    record["tagline"] = d.tagline;
    record["recommendation"] = d.recommendation;
    record["sourceURL"] = d.sourceURL;
    record["downloadURL"] = d.downloadURL.value_or("");
    record["minimumMemoryGB"] = d.minimumMemoryGB;
    record["estimatedStorageGB"] = d.estimatedStorageGB;
    record["supportsImage"] = d.supportsImage;
    record["supportsAudio"] = d.supportsAudio;
    return record;
}

bool isWebAddress(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(text.front()))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
    }
    return true;
}

CustomDescriptorReading readCustomDescriptorRecord(const nlohmann::ordered_json& record) {
    using Outcome = CustomDescriptorReading::Outcome;
    const CustomDescriptorReading unusable{Outcome::unusable, std::nullopt};
    if (!record.is_object()) return unusable;
    const auto text = [&](const char* key) -> const std::string* {
        const auto it = record.find(key);
        return it != record.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    const auto boolean = [&](const char* key) -> std::optional<bool> {
        const auto it = record.find(key);
        return it != record.end() && it->is_boolean() ? std::optional(it->get<bool>()) : std::nullopt;
    };
    const std::string* id = text("id");
    const std::string* displayName = text("displayName");
    const std::string* fileName = text("fileName");
    const std::string* tagline = text("tagline");
    const std::string* recommendation = text("recommendation");
    const std::string* source = text("sourceURL");
    const std::string* download = text("downloadURL");
    const auto memory = record.find("minimumMemoryGB");
    const auto storage = record.find("estimatedStorageGB");
    const auto image = boolean("supportsImage");
    const auto audio = boolean("supportsAudio");
    const bool memoryFits = memory != record.end() && memory->is_number_integer() &&
                            !(memory->is_number_unsigned() && memory->get<std::uint64_t>() > INT64_MAX);
    if (!id || !displayName || !fileName || !tagline || !recommendation || !source || !download || !image || !audio ||
        !memoryFits || storage == record.end() || !storage->is_number()) {
        return unusable;
    }
    if (!isPlainPathComponent(*id) || !isPlainPathComponent(*fileName)) return unusable;
    if (!isWebAddress(*source) || !isWebAddress(*download)) return {Outcome::badAddress, std::nullopt};
    return {Outcome::usable,
            LocalModelDescriptor{*id, *displayName, *fileName, *tagline, *recommendation, *source, *download,
                                 LocalModelDownloadAccess::publicDirect, memory->get<std::int64_t>(),
                                 storage->get<double>(), *image, *audio, LocalModelStore::customModelRuntimeSupport()}};
}

}  // namespace velmora::inference
