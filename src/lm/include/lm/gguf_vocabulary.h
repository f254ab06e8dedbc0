#pragma once
#include "lm/gguf_file.h"
#include "lm/vocabulary.h"

namespace velmora::lm {

// The tokenizer.* keys of a model file. Wrong key types: LmError(engine, malformed).
Vocabulary readVocabulary(const GgufFile& file);

}  // namespace velmora::lm
