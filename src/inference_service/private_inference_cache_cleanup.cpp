#include "inference_service/private_inference_cache_cleanup.h"

#include "inference/channel/text_trimming.h"

namespace velmora::inference_service {
namespace fs = std::filesystem;

void removePackedWeights(const fs::path& alias) {
    if (alias.extension() != ".litertlm" || !inference::isUUIDText(alias.stem().string())) return;
    const std::string prefix = alias.filename().string() + "_";
    const std::string suffix = ".xnnpack_cache";
    for (const fs::directory_entry& entry : fs::directory_iterator(alias.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        // The entry itself, not what a link points at.
        if (entry.symlink_status().type() == fs::file_type::regular) fs::remove(entry.path());
    }
}

}  // namespace velmora::inference_service
