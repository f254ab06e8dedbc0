#pragma once
#include <cstddef>

#include "lm/gguf_file.h"
#include "lm/model_config.h"

namespace velmora::lm {

// The memory a conversation on a model needs at most, in bytes, before any of it is allocated.
struct WorkingSet {
    double weights = 0;   // bytes of the file the tensors cover (shared blocks once) and the vectors read as floats
    double kvCache = 0;   // keys and values of a full context window
    double buffers = 0;   // activations, scores, logits and product scratch of a prompt chunk
    double vision = 0;    // a vision projector's weights and the encoder's scratch for one picture
    double total() const { return weights + kvCache + buffers + vision; }
};

WorkingSet estimateWorkingSet(const GgufFile& file, const ModelConfig& config, std::size_t contextTokens,
                              std::size_t batchTokens, std::size_t threads);

// Bytes of a projector file's weights as estimateWorkingSet counts a model's.
double mappedWeightBytes(const GgufFile& file);

// The machine's physical memory in bytes; 0 when it cannot be told.
double physicalMemoryBytes();

// LmError(engine, resourceExhausted) when the working set is beyond `available` bytes;
// visualTokenBudget, when not 0, is the largest picture the vision part was counted for.
void requireWorkingSetFits(const WorkingSet& need, std::size_t contextTokens, double available, int visualTokenBudget = 0);

}  // namespace velmora::lm
