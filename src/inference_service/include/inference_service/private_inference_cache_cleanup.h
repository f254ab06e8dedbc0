#pragma once
#include <filesystem>

namespace velmora::inference_service {

// Removes the runtime's packed-weights cache files of one request's model alias: the regular
// files beside it named "<alias file name>_*.xnnpack_cache". An alias that is not
// "<UUID>.litertlm" is left alone. The first file-system failure is thrown
// (std::filesystem::filesystem_error); files removed before it stay removed.
void removePackedWeights(const std::filesystem::path& alias);

}  // namespace velmora::inference_service
