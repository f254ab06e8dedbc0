#include "lm/resident_weights.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace velmora::lm {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Pieces the threads read: large enough that a read's own cost is small, small enough to share out.
constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

std::size_t roundedUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

std::size_t matrixBytes(const WeightMatrix& w) { return w.rows * w.rowBytes; }

// Every matrix a token multiplies in full; the embedding tables are read a row per token.
std::vector<WeightMatrix*> multipliedMatrices(ModelWeights& weights) {
    std::vector<WeightMatrix*> all{&weights.output, &weights.perLayerModelProjection};
    for (auto& w : weights.altupProjections) all.push_back(&w);
    for (auto& w : weights.altupUnembedProjections) all.push_back(&w);
    for (LayerWeights& l : weights.layers) {
        for (WeightMatrix* w : {&l.query, &l.key, &l.value, &l.fusedQkv, &l.attentionOutput, &l.convIn, &l.convOut, &l.gate,
                                &l.up, &l.fusedGateUp, &l.down, &l.perLayerGate, &l.perLayerProjection, &l.laurelLeft,
                                &l.laurelRight}) {
            all.push_back(w);
        }
    }
    std::erase_if(all, [](const WeightMatrix* w) { return w->data == nullptr || matrixBytes(*w) == 0; });
    return all;
}

// Anonymous memory on large-page boundaries, asking the kernel for large pages.
std::byte* reserve(std::size_t size) {
    void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* raw = static_cast<std::byte*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    const std::size_t head = roundedUp(address, kLargePage) - address;
    if (head > 0) ::munmap(raw, head);
    if (kLargePage - head > 0) ::munmap(raw + head + size, kLargePage - head);
    std::byte* data = raw + head;
    ::madvise(data, size, MADV_HUGEPAGE);   // a hint: without it the copy still works, in small pages
    return data;
}

}  // namespace

ResidentWeights::~ResidentWeights() { release(); }

ResidentWeights::ResidentWeights(ResidentWeights&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ResidentWeights& ResidentWeights::operator=(ResidentWeights&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void ResidentWeights::release() {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

ResidentWeights ResidentWeights::copy(const GgufFile& file, ModelWeights& weights, ThreadPool& pool) {
    const std::vector<WeightMatrix*> matrices = multipliedMatrices(weights);
    // Matrices sharing bytes (tied output and input embeddings, say) share one copy, as long as the
    // longest of them.
    std::map<const std::byte*, std::size_t> longest;
    for (const WeightMatrix* w : matrices) longest[w->data] = std::max(longest[w->data], matrixBytes(*w));
    std::map<const std::byte*, std::size_t> placed;
    std::size_t total = 0;
    for (const auto& [from, bytes] : longest) {
        placed[from] = total;
        total += roundedUp(bytes, 64);
    }
    ResidentWeights result;
    if (total == 0) return result;
    const std::size_t size = roundedUp(total, kLargePage);
    result.data_ = reserve(size);
    if (result.data_ == nullptr) return {};
    result.size_ = size;

    struct Piece {
        const std::byte* from;
        std::size_t bytes;
        std::byte* to;
    };
    std::vector<Piece> pieces;
    for (const auto& [from, bytes] : longest) {
        std::byte* to = result.data_ + placed.at(from);
        for (std::size_t done = 0; done < bytes; done += kPieceBytes) {
            pieces.push_back({from + done, std::min(kPieceBytes, bytes - done), to + done});
        }
    }
    std::atomic<bool> failed{false};
    pool.parallelFor(pieces.size(), [&](std::size_t i) {
        if (!file.copyBytes(pieces[i].from, pieces[i].bytes, pieces[i].to)) failed.store(true, std::memory_order_relaxed);
    });
    if (failed.load()) return {};
    ::mprotect(result.data_, result.size_, PROT_READ);
    for (WeightMatrix* w : matrices) w->data = result.data_ + placed.at(w->data);
    return result;
}

}  // namespace velmora::lm
