// The hub's search answer: decoding may refuse the body, never crash, and what it reads gives
// every derived field without trouble.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/model_discovery_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velmora::models::ModelDiscoveryError;
    using velmora::models::ModelDiscoveryService;
    try {
        for (const auto& model : ModelDiscoveryService::decodeModelList({reinterpret_cast<const char*>(data), size})) {
            (void)model.repoID();
        }
    } catch (const ModelDiscoveryError&) {
    }
    return 0;
}
