#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::images {

// The byte-pair tokenizer of the CLIP text encoders: lower-cased words, byte-level symbols, "</w>"
// closing each word. Reads tokenizer/vocab.json and tokenizer/merges.txt.
class ClipTokenizer final {
public:
    static constexpr std::size_t kContextLength = 77;

    // Throws ImagePipelineError(missingFile, damagedFile).
    static ClipTokenizer load(const std::string& vocabularyJSON, const std::string& merges,
                              std::string_view padToken = "<|endoftext|>");

    // Start token, at most 75 tokens of the text, end token, then padding to 77.
    std::vector<std::int32_t> encode(std::string_view text) const;
    // The word pieces of the text, without start, end and padding.
    std::vector<std::int32_t> tokenize(std::string_view text) const;

    // The printable symbol that stands for one byte in the vocabulary.
    static const std::string& byteSymbol(std::uint8_t byte);

private:
    std::vector<std::string> bytePairs(const std::string& word) const;

    std::unordered_map<std::string, std::int32_t> vocabulary_;
    std::map<std::pair<std::string, std::string>, std::size_t> ranks_;
    std::int32_t start_ = 0, end_ = 0, pad_ = 0;
};

}  // namespace velmora::images
