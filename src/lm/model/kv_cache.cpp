#include "lm/kv_cache.h"

#include <algorithm>
#include <new>

#include "lm/error.h"

namespace velmora::lm {

KvCache::KvCache(const ModelConfig& config, std::size_t capacity) : capacity_(capacity), layers_(config.layers) {
    // Left uninitialised on purpose: untouched pages cost no memory.
    const auto allocate = [&]<class T>(std::vector<std::unique_ptr<T[]>>& storage, std::size_t stride) -> T* {
        if (stride == 0) return nullptr;
        storage.emplace_back(new T[capacity * stride]);
        return storage.back().get();
    };
    try {
        for (std::size_t l = 0; l < config.layers; ++l) {
            const LayerShape& s = config.shape(l);
            Layer& layer = layers_[l];
            if (!s.attends()) {
                layer.stateStride = config.embedding;
                layer.state = allocate(floats_, layer.stateStride);
            } else if (s.kvSource != l) {
                layer = layers_[s.kvSource];
            } else {
                layer.keyStride = s.kvHeads * s.headDim;
                layer.valueStride = s.kvHeads * s.valueDim;
                layer.keys = allocate(halves_, layer.keyStride);
                layer.values = allocate(halves_, layer.valueStride);
            }
        }
    } catch (const std::bad_alloc&) {
        throw LmError(ErrorFamily::engine, ErrorKind::resourceExhausted,
                      "There is not enough memory for a context window of " + std::to_string(capacity) + " tokens.");
    }
}

double KvCache::bytes(const ModelConfig& config, std::size_t capacity) {
    double perPosition = 0;
    for (std::size_t l = 0; l < config.layers; ++l) {
        const LayerShape& s = config.shape(l);
        if (!s.attends()) {
            perPosition += static_cast<double>(config.embedding) * sizeof(float);
        } else if (s.kvSource == l) {
            perPosition += static_cast<double>(s.kvHeads) * static_cast<double>(s.headDim + s.valueDim) * sizeof(std::uint16_t);
        }
    }
    return perPosition * static_cast<double>(capacity);
}

void KvCache::truncate(std::size_t length) { length_ = std::min(length_, length); }

}  // namespace velmora::lm
