#include "lm/kv_cache.h"

#include <algorithm>
#include <new>

#include "lm/error.h"

namespace velmora::lm {

KvCache::KvCache(const ModelConfig& config, std::size_t capacity)
    : capacity_(capacity), keyStride_(config.kvHeads * config.headDim), valueStride_(config.kvHeads * config.valueDim) {
    try {
        for (std::size_t l = 0; l < config.layers; ++l) {
            // Left uninitialised on purpose: untouched pages cost no memory.
            keys_.emplace_back(new float[capacity * keyStride_]);
            values_.emplace_back(new float[capacity * valueStride_]);
        }
    } catch (const std::bad_alloc&) {
        throw LmError(ErrorFamily::engine, ErrorKind::resourceExhausted,
                      "There is not enough memory for a context window of " + std::to_string(capacity) + " tokens.");
    }
}

void KvCache::truncate(std::size_t length) { length_ = std::min(length_, length); }

}  // namespace velmora::lm
