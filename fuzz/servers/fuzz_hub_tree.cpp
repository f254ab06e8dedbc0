// The hub's file listing of a repository (paths and sizes): refused or read, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/model_discovery_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velmora::models::ModelDiscoveryError;
    using velmora::models::ModelDiscoveryService;
    try {
        (void)ModelDiscoveryService::decodeTree({reinterpret_cast<const char*>(data), size});
    } catch (const ModelDiscoveryError&) {
    }
    return 0;
}
