#pragma once
#include <cstddef>

#include "lm/gguf_file.h"
#include "lm/model_weights.h"
#include "lm/thread_pool.h"

namespace velmora::lm {

// The matrices every token multiplies, copied out of the mapped file into memory of large pages. A
// file's map comes in small pages whose first touches are slow (very slow on some virtual machines),
// so a first prompt through a fresh map ran far slower than the next; the copy is read in parallel
// from the file and costs a fraction of that. Tables a token only looks rows up in stay mapped.
class ResidentWeights final {
public:
    ResidentWeights() = default;
    ~ResidentWeights();
    ResidentWeights(ResidentWeights&& other) noexcept;
    ResidentWeights& operator=(ResidentWeights&& other) noexcept;
    ResidentWeights(const ResidentWeights&) = delete;
    ResidentWeights& operator=(const ResidentWeights&) = delete;

    // Copies the matrices of `weights` and points them at the copies. Where memory or a read fails,
    // every matrix stays in the map and the result holds nothing.
    static ResidentWeights copy(const GgufFile& file, ModelWeights& weights, ThreadPool& pool);

    std::size_t bytes() const { return size_; }

private:
    void release();
    std::byte* data_ = nullptr;   // the whole reservation, for unmapping
    std::size_t size_ = 0;
};

}  // namespace velmora::lm
