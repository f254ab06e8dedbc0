#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "inference/local_model_descriptor.h"

namespace velmora::models {

// The architecture a model needs: read from the first bytes of its installed file when there
// is one, else taken from its catalog GGUF build; absent when neither tells.
std::optional<std::string> modelArchitecture(const inference::LocalModelDescriptor& descriptor,
                                             const std::optional<std::filesystem::path>& installedFile);

// False only for a model known to need an architecture the runtime does not run yet: such a
// model is listed and can be downloaded, but is reported as not runnable.
bool runtimeRunsModel(const inference::LocalModelDescriptor& descriptor,
                      const std::optional<std::filesystem::path>& installedFile);

}  // namespace velmora::models
