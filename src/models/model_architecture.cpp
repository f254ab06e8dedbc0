#include "models/model_architecture.h"

#include <fstream>

#include "inference/catalog_gguf_builds.h"
#include "models/gguf_architecture.h"

namespace velmora::models {

std::optional<std::string> modelArchitecture(const inference::LocalModelDescriptor& descriptor,
                                             const std::optional<std::filesystem::path>& installedFile) {
    if (installedFile) {
        std::ifstream file(*installedFile, std::ios::binary);
        std::string head(256 * 1024, '\0');
        file.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(file.gcount()));
        if (auto architecture = ggufArchitecture(head)) return architecture;
    }
    if (const auto* build = inference::catalogGGUFBuild(descriptor.id)) return std::string(build->architecture);
    return std::nullopt;
}

bool runtimeRunsModel(const inference::LocalModelDescriptor& descriptor,
                      const std::optional<std::filesystem::path>& installedFile) {
    const auto architecture = modelArchitecture(descriptor, installedFile);
    return !architecture || runtimeRunsArchitecture(*architecture);
}

}  // namespace velmora::models
