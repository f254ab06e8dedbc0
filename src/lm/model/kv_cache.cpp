#include "lm/kv_cache.h"

#include <algorithm>
#include <new>

#include "lm/error.h"

namespace velmora::lm {

KvCache::KvCache(const ModelConfig& config, std::size_t capacity) : capacity_(capacity), layers_(config.layers) {
    const auto allocate = [&](std::size_t stride) -> float* {
        if (stride == 0) return nullptr;
        // Left uninitialised on purpose: untouched pages cost no memory.
        storage_.emplace_back(new float[capacity * stride]);
        return storage_.back().get();
    };
    try {
        for (std::size_t l = 0; l < config.layers; ++l) {
            const LayerShape& s = config.shape(l);
            Layer& layer = layers_[l];
            if (!s.attends()) {
                layer.keyStride = config.embedding;
                layer.keys = allocate(layer.keyStride);
            } else if (s.kvSource != l) {
                layer = layers_[s.kvSource];
            } else {
                layer.keyStride = s.kvHeads * s.headDim;
                layer.valueStride = s.kvHeads * s.valueDim;
                layer.keys = allocate(layer.keyStride);
                layer.values = allocate(layer.valueStride);
            }
        }
    } catch (const std::bad_alloc&) {
        throw LmError(ErrorFamily::engine, ErrorKind::resourceExhausted,
                      "There is not enough memory for a context window of " + std::to_string(capacity) + " tokens.");
    }
}

void KvCache::truncate(std::size_t length) { length_ = std::min(length_, length); }

}  // namespace velmora::lm
