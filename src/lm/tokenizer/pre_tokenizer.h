#pragma once
#include <memory>
#include <string_view>
#include <vector>

namespace velmora::lm {

// Splits text into the pieces a byte-level BPE merges within, by the regular expression that
// tokenizer.ggml.pre names. A missing name uses the original GPT-2 expression; an unknown one is
// LmError(configuration, unsupported).
class PreTokenizer final {
public:
    enum class Kind { gpt2, llama3, qwen2, gpt4o };

    explicit PreTokenizer(std::string_view preName);
    ~PreTokenizer();
    PreTokenizer(const PreTokenizer&) = delete;
    PreTokenizer& operator=(const PreTokenizer&) = delete;

    Kind kind() const { return kind_; }
    // Pieces in order; together they cover the whole text (bytes that are not valid UTF-8 stay
    // in the piece of the character they replace).
    std::vector<std::string_view> split(std::string_view text) const;

private:
    struct Pattern;
    Kind kind_;
    std::unique_ptr<Pattern> pattern_;
};

}  // namespace velmora::lm
