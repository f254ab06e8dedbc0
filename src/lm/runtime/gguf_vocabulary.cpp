#include "lm/gguf_vocabulary.h"

#include <limits>

#include "lm/error.h"

namespace velmora::lm {

namespace {

std::optional<TokenId> tokenId(const GgufFile& file, const std::string& key) {
    const auto value = file.unsignedValue(key);
    if (!value) return std::nullopt;
    if (*value > static_cast<std::uint64_t>(std::numeric_limits<TokenId>::max())) {
        throw LmError(ErrorFamily::engine, ErrorKind::malformed, "The model file is malformed: " + key + " is too large.");
    }
    return static_cast<TokenId>(*value);
}

}  // namespace

Vocabulary readVocabulary(const GgufFile& file) {
    Vocabulary v;
    v.model = file.stringValue("tokenizer.ggml.model").value_or("");
    v.pre = file.stringValue("tokenizer.ggml.pre").value_or("");
    v.tokens = file.stringArray("tokenizer.ggml.tokens").value_or(std::vector<std::string>{});
    for (double score : file.realArray("tokenizer.ggml.scores").value_or(std::vector<double>{})) {
        v.scores.push_back(static_cast<float>(score));
    }
    for (auto type : file.integerArray("tokenizer.ggml.token_type").value_or(std::vector<std::int64_t>{})) {
        v.types.push_back(static_cast<TokenType>(type));
    }
    v.merges = file.stringArray("tokenizer.ggml.merges").value_or(std::vector<std::string>{});
    v.bos = tokenId(file, "tokenizer.ggml.bos_token_id");
    v.eos = tokenId(file, "tokenizer.ggml.eos_token_id");
    v.eot = tokenId(file, "tokenizer.ggml.eot_token_id");
    v.unknown = tokenId(file, "tokenizer.ggml.unknown_token_id");
    v.padding = tokenId(file, "tokenizer.ggml.padding_token_id");
    v.addBos = file.boolValue("tokenizer.ggml.add_bos_token");
    v.addEos = file.boolValue("tokenizer.ggml.add_eos_token");
    v.addSpacePrefix = file.boolValue("tokenizer.ggml.add_space_prefix");
    v.chatTemplate = file.stringValue("tokenizer.chat_template");
    if (v.tokens.empty()) {
        throw LmError(ErrorFamily::engine, ErrorKind::malformed, "The model file is malformed: it has no tokenizer vocabulary.");
    }
    return v;
}

}  // namespace velmora::lm
