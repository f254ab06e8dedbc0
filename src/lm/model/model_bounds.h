#pragma once
#include "lm/model_config.h"

namespace velmora::lm {

// Throws LmError(engine, malformed) when a size of the model is beyond a generous multiple of the
// largest published model of its family: a few kilobytes of metadata must not claim gigabytes of buffers.
void checkFamilyBounds(const ModelConfig& config);

}  // namespace velmora::lm
