// The pool behind nn::Array. Blocks are kept by their size rounded up to 64 KiB: the networks ask for
// the same sizes step after step, so a freed block is handed out again as it is.
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "images/nn.h"
#include "model/float_path.h"

namespace velmora::images::nn {
namespace {

constexpr std::size_t kPooledFrom = std::size_t(1) << 16;  // smaller blocks go straight to the heap
constexpr std::align_val_t kAlignment{64};

std::size_t pooledSize(std::size_t bytes) { return (bytes + kPooledFrom - 1) / kPooledFrom * kPooledFrom; }

struct Pool {
    std::mutex mutex;
    std::multimap<std::size_t, void*> free;
};
// Never destroyed: arrays held by threads that end late return their blocks here.
Pool& pool() {
    static Pool* instance = new Pool;
    return *instance;
}

// Weights pass through this on their way from the file into the library's layout: one buffer per
// loading thread, grown to the largest tensor, so loading does not fault in fresh pages per tensor.
struct LoadBuffer {
    std::unique_ptr<float[]> values;
    std::size_t size = 0;
};
thread_local LoadBuffer loading;

}  // namespace

float* detail::loadBuffer(std::size_t count) {
    if (loading.size < count) {
        loading.values.reset();
        loading.values.reset(new float[count]);
        loading.size = count;
    }
    return loading.values.get();
}

void* takeBlock(std::size_t bytes) {
    if (bytes < kPooledFrom) return ::operator new(bytes == 0 ? 1 : bytes, kAlignment);
    const std::size_t size = pooledSize(bytes);
    {
        std::lock_guard lock(pool().mutex);
        if (const auto it = pool().free.find(size); it != pool().free.end()) {
            void* block = it->second;
            pool().free.erase(it);
            return block;
        }
    }
    return ::operator new(size, kAlignment);
}

void returnBlock(void* block, std::size_t bytes) {
    if (bytes < kPooledFrom) {
        ::operator delete(block, kAlignment);
        return;
    }
    std::lock_guard lock(pool().mutex);
    pool().free.emplace(pooledSize(bytes), block);
}

void releasePooledBlocks() {
    std::multimap<std::size_t, void*> blocks;
    {
        std::lock_guard lock(pool().mutex);
        blocks.swap(pool().free);
    }
    for (const auto& [size, block] : blocks) ::operator delete(block, kAlignment);
    loading = {};
}

}  // namespace velmora::images::nn
