#include "lm/working_set.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "lm/attention.h"
#include "lm/error.h"
#include "lm/kv_cache.h"
#include "lm/matrix_product.h"

namespace velmora::lm {

namespace {

constexpr double kFloat = sizeof(float);

double megabytes(double bytes) { return std::ceil(bytes / (1024.0 * 1024.0)); }

std::string figure(double bytes) {
    const double mb = megabytes(bytes);
    return mb >= 10240 ? std::to_string(static_cast<long long>(std::ceil(mb / 1024))) + " GB"
                       : std::to_string(static_cast<long long>(mb)) + " MB";
}

}  // namespace

// Tensors may share bytes of the file; each byte is mapped once.
double mappedWeightBytes(const GgufFile& file) {
    std::vector<std::pair<const std::byte*, const std::byte*>> ranges;
    double floats = 0;
    for (const auto& tensor : file.tensors()) {
        ranges.emplace_back(tensor.data, tensor.data + tensor.byteSize);
        if (tensor.dims.size() <= 1) floats += static_cast<double>(tensor.elementCount) * kFloat;
    }
    std::sort(ranges.begin(), ranges.end());
    double covered = 0;
    const std::byte* end = nullptr;
    for (const auto& [first, last] : ranges) {
        const std::byte* from = std::max(first, end);
        if (last > from) covered += static_cast<double>(last - from);
        end = std::max(end, last);
    }
    return covered + floats;
}

WorkingSet estimateWorkingSet(const GgufFile& file, const ModelConfig& c, std::size_t contextTokens,
                              std::size_t batchTokens, std::size_t threads) {
    WorkingSet need;
    need.weights = mappedWeightBytes(file);
    const double context = static_cast<double>(contextTokens), e = static_cast<double>(c.embedding);
    need.kvCache = KvCache::bytes(c, contextTokens);
    // One token's row of every per-token buffer (see Activations), then a chunk of them.
    double row = 3 * e + std::max(static_cast<double>(c.heads * c.valueDim), e) +
                 static_cast<double>(c.heads * c.headDim + c.kvHeads * (c.headDim + c.valueDim) + 2 * c.feedForward);
    if (c.convKernel > 0) row += 3 * e;
    row += static_cast<double>((c.layers + 1) * c.perLayerEmbedding);
    row += static_cast<double>(2 * c.altupStreams + 1) * e + static_cast<double>(c.laurelRank);
    // The products' quantised inputs are never wider than the widest float input.
    const double widest = std::max({e, static_cast<double>(c.feedForward), static_cast<double>(c.heads * c.valueDim)});
    const double batch = static_cast<double>(std::max<std::size_t>(batchTokens, 1));
    // Fewer tokens than a tile attend by rows: scores of every span, and each part's sums per head.
    const double units = std::min(batch, static_cast<double>(kTileMinTokens - 1)) * static_cast<double>(c.kvHeads);
    const double threadCount = static_cast<double>(std::max<std::size_t>(threads, 1));
    // A decoded token keeps the scores of every head at once.
    const double scoreRows = std::max(units, static_cast<double>(c.heads));
    const double attentionRows = scoreRows * (context + threadCount) +
                                 (units + threadCount) * static_cast<double>(c.heads / std::max<std::size_t>(c.kvHeads, 1)) *
                                     static_cast<double>(c.valueDim + 2);
    need.buffers = (batch * (row + widest) + attentionRows + static_cast<double>(c.vocabulary)) * kFloat;
    if (batchTokens >= kTileMinTokens) {
        // A prompt chunk's attention runs in tiles; every thread keeps the scratch of the widest group.
        std::size_t tile = 0;
        for (const LayerShape& s : c.layerShapes) {
            if (s.attends()) tile = std::max(tile, tileScratchBytes(s.heads, s.kvHeads, s.headDim, s.valueDim));
        }
        need.buffers += static_cast<double>(std::max<std::size_t>(threads, 1)) * static_cast<double>(tile);
    }
    return need;
}

double physicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize) : 0.0;
}

void requireWorkingSetFits(const WorkingSet& need, std::size_t contextTokens, double available, int visualTokenBudget) {
    if (available <= 0 || need.total() <= available) return;
    const std::string pictures =
        visualTokenBudget > 0 ? " and pictures of up to " + std::to_string(visualTokenBudget) + " tokens" : "";
    throw LmError(ErrorFamily::engine, ErrorKind::resourceExhausted,
                  "This model needs about " + figure(need.total()) + " of memory for a context window of " +
                      std::to_string(contextTokens) + " tokens" + pictures + ", more than the " + figure(available) +
                      " this computer has.");
}

}  // namespace velmora::lm
