// Writes the tests' tiny random-weight models of every family, with a small SentencePiece vocabulary,
// for comparing greedy output with another GGUF runtime (bench/lm/reference/compare_greedy.mjs), and a
// Gemma 4 with image markers beside its vision projector (mmproj-gemma4-vision.gguf) for `lm-run --image`,
// and one as wide as Gemma 4 E2B in gemma4-vision-1536/, and a Gemma 3n with Gemma 3's image markers beside
// its vision projector in gemma3n-vision/ (and one as wide as Gemma 3n E2B in gemma3n-vision-2048/, for the
// reference runtime to load Gemma 3n-shaped projectors beside).
// Run: lm-make-tiny-models <folder>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/chat_model.h"
#include "support/tiny_mobilenet_projector.h"
#include "support/tiny_projector.h"

namespace {

using velmora::lm::TensorType;
using velmora::lm::test::gemma4MiniatureShapes;
using velmora::lm::test::TinyModelSpec;

struct Named {
    std::string name;
    std::string architecture;   // "gemma4-tokenizer": Gemma 4 with its own vocabulary
    std::function<void(TinyModelSpec&)> adjust;
};

// Gemma 4 without per-layer inputs or a shared tail: one head size for every layer.
void gemma4PlainShapes(TinyModelSpec& s) {
    s.layers = 4;
    s.headDim = 32;
    s.headDimLocal = 32;
    s.slidingPattern = {true, true, false, true};
}

std::vector<Named> models() {
    return {
        {"llama", "llama", [](TinyModelSpec&) {}},
        {"qwen2", "qwen2", [](TinyModelSpec& s) { s.matrixType = TensorType::q8_0; }},
        {"qwen2-yarn", "qwen2", [](TinyModelSpec& s) { s.yarnFactor = 4.0f; s.ropeBase = 10.0f; }},
        {"qwen3", "qwen3", [](TinyModelSpec& s) { s.headDim = 16; s.ropeBase = 1000000.0f; }},
        {"gemma3", "gemma3", [](TinyModelSpec& s) { s.layers = 7; s.ropeBase = 1000000.0f; }},
        {"phi3", "phi3", [](TinyModelSpec& s) { s.fusedPhi3Weights = false; }},
        {"gemma4", "gemma4", gemma4MiniatureShapes},
        {"gemma4-own-tokenizer", "gemma4-tokenizer", gemma4MiniatureShapes},
        {"gemma4-plain", "gemma4", gemma4PlainShapes},
        {"gemma4-q8_0", "gemma4", [](TinyModelSpec& s) {
             gemma4PlainShapes(s);
             s.matrixType = TensorType::q8_0;
         }},
        {"gemma3n", "gemma3n", [](TinyModelSpec& s) {
             s.layers = 22;   // the reference runtime keeps the caches of the first 20 layers
             s.heads = 2;
             s.kvHeads = 1;
             s.headDim = 16;
             s.perLayerEmbedding = 256;
             s.sharedKvLayers = 2;
             s.finalSoftCap = 2.0f;
             s.ropeBase = 1000000.0f;
         }},
        {"lfm2", "lfm2", [](TinyModelSpec& s) {
             s.layers = 5;
             s.convLayers = {true, true, false, true, false};
             s.ropeBase = 1000000.0f;
         }},
    };
}

// Gemma 4 with image markers and its projector (alone in `folder` but for the text-only models), of the
// tiny models' width unless given one.
void writeVisionModel(const std::filesystem::path& folder, std::size_t width = 0) {
    std::filesystem::create_directories(folder);
    TinyModelSpec vision = velmora::lm::test::gemma4ChatModelSpec(true);
    // E2B's kinds of layers (sliding and global, per-layer inputs, a shared tail): the reference runtime
    // refuses a Gemma 4 without sliding layers.
    gemma4MiniatureShapes(vision);
    if (width) {
        vision.embedding = width;
        // Tied to embeddings this wide, a token's own row outweighs what the layers add and every reply
        // repeats the prompt's last token; an output matrix of its own lets the layers show.
        vision.tiedOutput = false;
    }
    velmora::lm::test::writeChatModel(folder / "gemma4-vision.gguf", vision);
    velmora::lm::test::TinyProjectorSpec projector;
    projector.textEmbedding = vision.embedding;
    projector.positionSlots = 128;   // room for pictures of up to 42 tokens a side
    velmora::lm::test::buildTinyProjector(projector).write(folder / "mmproj-gemma4-vision.gguf");
    std::printf("%s\n", (folder / "gemma4-vision.gguf").c_str());
}

// Gemma 3n with image markers and its projector, alone in `folder`. The reference runtime takes the
// projector's output width for the text model's width: the two are made equal.
void writeGemma3nVisionModel(const std::filesystem::path& folder, std::size_t width = 0) {
    std::filesystem::create_directories(folder);
    TinyModelSpec model = velmora::lm::test::gemma3nChatModelSpec();
    if (width) {
        model.embedding = width;
        model.tiedOutput = false;
    }
    model.layers = 22;   // the reference runtime keeps the caches of the first 20 layers
    model.ropeBase = 1000000.0f;
    velmora::lm::test::writeChatModel(folder / "gemma3n-vision.gguf", model);
    velmora::lm::test::TinyMobileNetSpec projector;
    projector.embedding = model.embedding;
    projector.textEmbedding = model.embedding;
    velmora::lm::test::buildTinyMobileNetProjector(projector).write(folder / "mmproj-gemma3n-vision.gguf");
    std::printf("%s\n", (folder / "gemma3n-vision.gguf").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lm-make-tiny-models <folder>\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    for (const Named& model : models()) {
        TinyModelSpec spec = model.architecture == "gemma4-tokenizer" ? velmora::lm::test::gemma4ChatModelSpec()
                                                                      : velmora::lm::test::chatModelSpec(model.architecture);
        model.adjust(spec);
        const auto path = folder / (model.name + ".gguf");
        velmora::lm::test::writeChatModel(path, spec);
        std::printf("%s\n", path.c_str());
    }
    writeVisionModel(folder);
    // As wide as Gemma 4 E2B's text model, which the reference runtime tells apart by the projector's
    // width (it attends causally over the image there); its folder holds the model and projector alone.
    writeVisionModel(folder / "gemma4-vision-1536", 1536);
    writeGemma3nVisionModel(folder / "gemma3n-vision");
    writeGemma3nVisionModel(folder / "gemma3n-vision-2048", 2048);
    return 0;
}
