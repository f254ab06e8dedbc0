// Feeds arbitrary bytes to the GGUF reader and, when they parse, to the model loader and one forward
// pass. Every failure must be the runtime's own error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "lm/error.h"
#include "lm/gguf_file.h"
#include "lm/kv_cache.h"
#include "lm/transformer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::lm;
    try {
        const auto file = GgufFile::parse(std::span(reinterpret_cast<const std::byte*>(data), size));
        for (const auto& [key, value] : file.metadata()) (void)file.realArray(key);
    } catch (const LmError&) {
    }
    try {
        const auto file = GgufFile::parse(std::span(reinterpret_cast<const std::byte*>(data), size));
        const Transformer transformer(file, 4);
        KvCache cache(transformer.config(), 4);
        Activations activations(transformer.config(), 4);
        transformer.forward(0, cache, activations);
    } catch (const LmError&) {
    }
    return 0;
}
