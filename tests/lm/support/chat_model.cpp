#include "support/chat_model.h"

#include <cstdio>
#include <utility>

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

VocabularyTables chatVocabulary(bool letterPairs = false, bool imageMarkers = false) {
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
    if (letterPairs) {
        // Two-letter and word-start pieces: about two characters a token, nearer real vocabularies.
        for (char a = 'a'; a <= 'z'; ++a) {
            v.add("\xE2\x96\x81" + std::string(1, a), 1, -1.5f);
            for (char b = 'a'; b <= 'z'; ++b) v.add(std::string{a, b}, 1, -1.5f);
        }
    }
    if (imageMarkers) {
        v.add("<start_of_image>", 3);
        v.add("<end_of_image>", 3);
    }
    return v;
}

void writeChatVocabulary(GgufWriter& w, bool letterPairs, bool imageMarkers) {
    const auto v = chatVocabulary(letterPairs, imageMarkers);
    w.addString("tokenizer.ggml.model", "llama");
    w.addStringArray("tokenizer.ggml.tokens", v.tokens);
    w.addFloat32Array("tokenizer.ggml.scores", v.scores);
    w.addInt32Array("tokenizer.ggml.token_type", v.types);
    w.addUint32("tokenizer.ggml.bos_token_id", 1);
    w.addUint32("tokenizer.ggml.eos_token_id", 2);
    w.addUint32("tokenizer.ggml.unknown_token_id", 0);
    w.addBool("tokenizer.ggml.add_bos_token", true);
}

VocabularyTables gemma4Vocabulary(std::vector<std::string>& merges, bool imageMarkers = false) {
    VocabularyTables v;
    for (const char* control : {"<pad>", "<eos>", "<bos>"}) v.add(control, 3);
    v.add("<unk>", 2);
    for (const char* marker : {"<|turn>", "<turn|>", "<|channel>", "<channel|>"}) v.add(marker, 3);
    for (int b = 0; b < 256; ++b) {
        char text[8];
        std::snprintf(text, sizeof text, "<0x%02X>", b);
        v.add(text, 6);
    }
    const std::string space = "\xE2\x96\x81";
    v.add(space, 1);
    v.add("\n", 1);
    v.add("\n\n", 1);
    for (char c = 'a'; c <= 'z'; ++c) v.add(std::string(1, c), 1);
    for (const char* c : {",", "?", "\xC3\xA9", "\xC3\xB6"}) v.add(c, 1);
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {space, "t"}, {"h", "e"}, {space + "t", "he"}, {space, "w"}, {"o", "r"}, {space + "w", "or"},
        {"l", "l"}, {"e", "ll"}, {"h", "ell"}, {"hell", "o"}, {space, "m"}, {"o", "d"}, {space + "m", "od"},
        {"e", "l"}, {space + "mod", "el"}, {space, "a"}, {"s", "k"}, {space + "a", "sk"}, {"u", "s"}, {"us", "er"},
        {"e", "r"}, {space, "user"}, {"w", "\xC3\xB6"},
    };
    for (const auto& [left, right] : pairs) {
        merges.push_back(left + " " + right);
        v.add(left + right, 1);
    }
    if (imageMarkers) {
        v.add("<|image>", 3);
        v.add("<image|>", 3);
    }
    return v;
}

}  // namespace

TinyModelSpec gemma4ChatModelSpec() { return gemma4ChatModelSpec(false); }

TinyModelSpec gemma4ChatModelSpec(bool imageMarkers) {
    std::vector<std::string> merges;
    TinyModelSpec spec;
    spec.architecture = "gemma4";
    spec.tiedOutput = true;
    spec.vocabulary = gemma4Vocabulary(merges, imageMarkers).tokens.size();
    spec.extraMetadata = [imageMarkers](GgufWriter& w) {
        std::vector<std::string> merges;
        const auto v = gemma4Vocabulary(merges, imageMarkers);
        w.addString("tokenizer.ggml.model", "gemma4");
        w.addStringArray("tokenizer.ggml.tokens", v.tokens);
        w.addFloat32Array("tokenizer.ggml.scores", v.scores);
        w.addInt32Array("tokenizer.ggml.token_type", v.types);
        w.addStringArray("tokenizer.ggml.merges", merges);
        w.addUint32("tokenizer.ggml.bos_token_id", 2);
        w.addUint32("tokenizer.ggml.eos_token_id", 1);
        w.addUint32("tokenizer.ggml.unknown_token_id", 3);
        w.addUint32("tokenizer.ggml.padding_token_id", 0);
        w.addBool("tokenizer.ggml.add_bos_token", true);
    };
    return spec;
}

TinyModelSpec chatModelSpec(const std::string& architecture) { return chatModelSpec(architecture, false); }

TinyModelSpec chatModelSpec(const std::string& architecture, bool letterPairs) {
    TinyModelSpec spec;
    spec.architecture = architecture;
    spec.tiedOutput = true;
    spec.vocabulary = chatVocabulary(letterPairs).tokens.size();
    spec.extraMetadata = [letterPairs](GgufWriter& w) { writeChatVocabulary(w, letterPairs, false); };
    return spec;
}

TinyModelSpec gemma3nChatModelSpec() {
    TinyModelSpec spec = chatModelSpec("gemma3n");
    spec.vocabulary = chatVocabulary(false, true).tokens.size();
    spec.extraMetadata = [](GgufWriter& w) { writeChatVocabulary(w, false, true); };
    spec.layers = 12;
    spec.heads = 2;
    spec.kvHeads = 1;
    spec.headDim = 16;
    spec.perLayerEmbedding = 256;
    spec.sharedKvLayers = 2;
    spec.finalSoftCap = 2.0f;
    return spec;
}

void writeChatModel(const std::filesystem::path& path, const TinyModelSpec& spec) { buildTinyModel(spec).writer.write(path); }

}  // namespace velmora::lm::test
