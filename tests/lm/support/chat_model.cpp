#include "support/chat_model.h"

#include <cstdio>

namespace velmora::lm::test {

namespace {

struct VocabularyTables {
    std::vector<std::string> tokens;
    std::vector<float> scores;
    std::vector<std::int32_t> types;
    void add(std::string text, std::int32_t type, float score = 0.0f) {
        tokens.push_back(std::move(text));
        types.push_back(type);
        scores.push_back(score);
    }
};

VocabularyTables chatVocabulary() {
    VocabularyTables v;
    v.add("<unk>", 2);
    v.add("<s>", 3);
    v.add("</s>", 3);
    for (const char* marker : {"<start_of_turn>", "<end_of_turn>", "<|im_start|>", "<|im_end|>", "<|user|>",
                               "<|assistant|>", "<|system|>", "<|end|>"}) {
        v.add(marker, 3);
    }
    for (int b = 0; b < 256; ++b) {
        char text[8];
        std::snprintf(text, sizeof text, "<0x%02X>", b);
        v.add(text, 6);
    }
    v.add("\xE2\x96\x81", 1, -1.0f);   // the word-start piece
    for (char c = 'a'; c <= 'z'; ++c) v.add(std::string(1, c), 1, -2.0f);
    for (const char* word : {"\xE2\x96\x81hello", "\xE2\x96\x81the", "\xE2\x96\x81world", "user", "model", "\xC3\xA9"}) {
        v.add(word, 1, -0.5f);
    }
    return v;
}

}  // namespace

TinyModelSpec chatModelSpec(const std::string& architecture) {
    TinyModelSpec spec;
    spec.architecture = architecture;
    spec.tiedOutput = true;
    spec.vocabulary = chatVocabulary().tokens.size();
    spec.extraMetadata = [](GgufWriter& w) {
        const auto v = chatVocabulary();
        w.addString("tokenizer.ggml.model", "llama");
        w.addStringArray("tokenizer.ggml.tokens", v.tokens);
        w.addFloat32Array("tokenizer.ggml.scores", v.scores);
        w.addInt32Array("tokenizer.ggml.token_type", v.types);
        w.addUint32("tokenizer.ggml.bos_token_id", 1);
        w.addUint32("tokenizer.ggml.eos_token_id", 2);
        w.addUint32("tokenizer.ggml.unknown_token_id", 0);
        w.addBool("tokenizer.ggml.add_bos_token", true);
    };
    return spec;
}

void writeChatModel(const std::filesystem::path& path, const TinyModelSpec& spec) { buildTinyModel(spec).writer.write(path); }

}  // namespace velmora::lm::test
