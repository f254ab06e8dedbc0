#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "lm/chat_format.h"
#include "lm/gguf_vocabulary.h"
#include "lm/inference_session.h"
#include "lm/kernels.h"
#include "lm/runtime.h"
#include "lm/sampler.h"
#include "lm/vision_encoder.h"
#include "support/chat_model.h"
#include "support/tiny_projector.h"
#include "test_support/temp_folder.h"

namespace velmora::lm {
namespace {

Vocabulary imageMarkerVocabulary() {
    Vocabulary v;
    v.model = "gemma4";
    for (const char* control : {"<pad>", "<eos>", "<bos>", "<|turn>", "<turn|>", "<|channel>", "<channel|>", "<|image>",
                                "<image|>"}) {
        v.tokens.push_back(control);
        v.types.push_back(TokenType::control);
    }
    for (const char* piece : {"\xE2\x96\x81", "u", "s", "e", "r", "m", "o", "d", "l", "H", "i", "t", "h", "g", "\n"}) {
        v.tokens.push_back(piece);
        v.types.push_back(TokenType::normal);
    }
    v.eos = 1;
    v.bos = 2;
    v.addBos = true;
    return v;
}

// Gemma 4 reads each image as its rows between <|image> and <image|>, before the turn's text.
TEST(VisionPrompt, ImagesTakeSlotsBetweenTheirMarkersBeforeTheText) {
    const Tokenizer tokenizer(imageMarkerVocabulary());
    std::vector<std::size_t> positions;
    const std::vector<ChatTurn> turns = {{ChatRole::user, "Hi", "", {3, 2}}};
    const auto ids = encodeChat(tokenizer, ChatFormat::gemma4, turns, false, positions);
    const TokenId image = 7, imageEnd = 8, pad = kImageSlotToken;
    const std::vector<TokenId> body(ids.begin() + 1 + 1 + 5, ids.end());   // after <bos>, <|turn>, "user\n"
    const std::vector<TokenId> expected = {image, pad, pad, pad, imageEnd, image, pad, pad, imageEnd};
    ASSERT_GE(body.size(), expected.size());
    EXPECT_EQ(std::vector<TokenId>(body.begin(), body.begin() + 9), expected);
    EXPECT_EQ(tokenizer.decode(std::vector<TokenId>(body.begin() + 9, body.end())), "Hi\n");   // markers decode to nothing
    EXPECT_EQ(ids[ids.size() - 2], 4);   // <turn|> closes the turn after the text
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(ids[positions[0] - 1], image);
    EXPECT_EQ(ids[positions[1] - 1], image);
    EXPECT_EQ(positions[1], positions[0] + 3 + 2);

    // Without images the prompt is what it always was.
    positions.clear();
    const std::vector<ChatTurn> plain = {{ChatRole::user, "Hi", "", {}}};
    EXPECT_EQ(encodeChat(tokenizer, ChatFormat::gemma4, plain, true, positions), encodeChat(tokenizer, ChatFormat::gemma4, plain, true));
    EXPECT_TRUE(positions.empty());
}

class GivenEmbeddingsTest : public ::testing::Test {
protected:
    GivenEmbeddingsTest() : spec_(spec()), model_(test::buildTinyModel(spec_)), bytes_(model_.writer.bytes()),
                            file_(GgufFile::parse(bytes_)), transformer_(file_, 64, 2) {}

    static test::TinyModelSpec spec() {
        test::TinyModelSpec s;
        s.architecture = "gemma4";
        test::gemma4MiniatureShapes(s);
        return s;
    }
    // Token t's input as the model makes it: its embedding row times sqrt(width).
    std::vector<float> scaledEmbeddings(const std::vector<TokenId>& tokens) const {
        const std::size_t e = transformer_.config().embedding;
        std::vector<float> rows(tokens.size() * e);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            kernels().row(transformer_.weights().tokenEmbedding, static_cast<std::size_t>(tokens[i]), rows.data() + i * e);
            for (std::size_t j = 0; j < e; ++j) rows[i * e + j] *= std::sqrt(static_cast<float>(e));
        }
        return rows;
    }
    std::vector<float> logits(const std::vector<TokenId>& tokens, GivenEmbeddings given = {}) const {
        KvCache cache(transformer_.config(), 64);
        Activations a(transformer_.config(), 64, transformer_.threads());
        const auto l = transformer_.forwardBatch(tokens, cache, a, given);
        return {l.begin(), l.end()};
    }

    test::TinyModelSpec spec_;
    test::TinyModel model_;
    std::vector<std::byte> bytes_;
    GgufFile file_;
    Transformer transformer_;
};

TEST_F(GivenEmbeddingsTest, GivenRowsReplaceTheTokensInputsButNotTheirPerLayerInputs) {
    const std::vector<TokenId> tokens = {5, 6, 7, 8, 9, 10};
    const auto rows = scaledEmbeddings({6, 7, 8});
    EXPECT_EQ(logits(tokens, {1, 3, rows.data()}), logits(tokens));
    // The same rows over placeholder tokens: the per-layer inputs follow the placeholders.
    EXPECT_NE(logits({5, 0, 0, 0, 9, 10}, {1, 3, rows.data()}), logits(tokens));
    // Other rows change the result.
    const auto other = scaledEmbeddings({8, 7, 6});
    EXPECT_NE(logits(tokens, {1, 3, other.data()}), logits(tokens));
}

// The larger Gemma 4 models read an image both ways on their sliding layers: the first row's logits
// change with the rows after it; a batch the image does not fill is refused.
TEST_F(GivenEmbeddingsTest, AnImageSeenBothWaysSeesItsLaterRows) {
    const std::vector<TokenId> slots = {0, 0, 0, 0};
    const auto rows = scaledEmbeddings({6, 7, 8, 9});
    auto other = rows;
    std::fill(other.end() - static_cast<std::ptrdiff_t>(transformer_.config().embedding), other.end(), 0.5f);
    const auto firstRowLogits = [&](const std::vector<float>& given, bool bothWays) {
        KvCache cache(transformer_.config(), 64);
        Activations a(transformer_.config(), 64, transformer_.threads());
        a.everyLogit = true;
        const auto l = transformer_.forwardBatch(slots, cache, a, {0, 4, given.data(), bothWays});
        return std::vector<float>(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(transformer_.config().vocabulary));
    };
    EXPECT_EQ(firstRowLogits(rows, false), firstRowLogits(other, false));   // causal: the last row is unseen
    EXPECT_NE(firstRowLogits(rows, true), firstRowLogits(other, true));
    EXPECT_NE(firstRowLogits(rows, true), firstRowLogits(rows, false));
    EXPECT_THROW(logits({5, 0, 0, 0, 0}, {1, 4, rows.data(), true}), LmError);
}

TEST(GivenEmbeddings, ImagesAreSeenBothWaysButByGemma4E2BAndE4B) {
    for (const auto& [width, bothWays] : std::vector<std::pair<std::size_t, bool>>{{1536, false}, {2560, false}, {32, true},
                                                                                   {5376, true}}) {
        vision::ProjectorConfig config;
        config.textEmbedding = width;
        EXPECT_EQ(vision::imageSeenBothWays(config), bothWays) << width;
    }
}

TEST(GivenEmbeddings, ASessionRunsImagesAcrossChunksAndReusesOnlyTheSameImage) {
    const test::TinyModel chat = [] {
        auto s = test::gemma4ChatModelSpec();
        test::gemma4MiniatureShapes(s);
        return test::buildTinyModel(s);
    }();
    const auto bytes = chat.writer.bytes();
    const auto file = GgufFile::parse(bytes);
    const Transformer transformer(file, 64, 2);
    const Tokenizer tokenizer(readVocabulary(file));
    const std::vector<TokenId> prompt = {2, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    // Rows that stand for tokens 22 to 26 as the model would embed them.
    std::vector<float> rows(5 * transformer.config().embedding);
    for (std::size_t i = 0; i < 5; ++i) {
        kernels().row(transformer.weights().tokenEmbedding, 22 + i, rows.data() + i * transformer.config().embedding);
    }
    for (float& v : rows) v *= std::sqrt(static_cast<float>(transformer.config().embedding));
    const PromptEmbeddings image{3, 5, rows, 41};
    std::atomic<bool> cancelled{false};
    const auto greedy = [&](InferenceSession& session, std::span<const PromptEmbeddings> images) {
        Sampler sampler({0, 1.0f, 0.0f, 0});
        return session.generate(prompt, tokenizer, sampler, 6, cancelled, {}, images);
    };
    InferenceSession plain(transformer, 64), chunked(transformer, 64, 3);
    const auto expected = greedy(plain, {});
    const auto withImage = greedy(chunked, std::span(&image, 1));
    EXPECT_EQ(withImage.outputIds, expected.outputIds);   // chunks of 3 cut the image at 3 and 6: still the same

    // The same image again: its keys and values are kept; another one (a new identity) runs again.
    const auto again = greedy(chunked, std::span(&image, 1));
    EXPECT_EQ(again.reusedTokens, static_cast<std::int64_t>(prompt.size() - 1));
    const PromptEmbeddings otherImage{3, 5, rows, 42};
    const auto other = greedy(chunked, std::span(&otherImage, 1));
    EXPECT_EQ(other.reusedTokens, 3);
    EXPECT_EQ(other.outputIds, expected.outputIds);

    const PromptEmbeddings tooLong{8, 5, rows, 43};
    EXPECT_THROW(greedy(chunked, std::span(&tooLong, 1)), LmError);

    // An image seen both ways runs as one chunk, so chunks of 3 give what one chunk gives.
    const PromptEmbeddings bothWays{3, 5, rows, 44, true};
    InferenceSession whole(transformer, 64), inThrees(transformer, 64, 3);
    EXPECT_EQ(greedy(inThrees, std::span(&bothWays, 1)).outputIds, greedy(whole, std::span(&bothWays, 1)).outputIds);
}

TEST(VisionEngine, LoadsTheProjectorOnlyForAGemma4ModelItFits) {
    const velmora::test::TempFolder folder;
    auto spec = test::gemma4ChatModelSpec();
    test::writeChatModel(folder / "gemma4.gguf", spec);
    test::writeChatModel(folder / "gemma.gguf", test::chatModelSpec("gemma"));
    test::TinyProjectorSpec fits;
    fits.textEmbedding = spec.embedding;
    test::buildTinyProjector(fits).write(folder / "mmproj.gguf");
    test::TinyProjectorSpec wide;
    wide.textEmbedding = spec.embedding + 8;
    test::buildTinyProjector(wide).write(folder / "mmproj-wide.gguf");

    const auto engine = [&](const char* model, const char* projector, Backend vision = Backend::cpu) {
        EngineSettings s;
        s.modelPath = (folder / model).string();
        s.visionBackend = vision;
        if (projector) s.projectorPath = (folder / projector).string();
        auto e = Engine::create(s);
        e->initialize();
        return e;
    };
    const auto kindOf = [&](const std::function<void()>& run) -> std::optional<ErrorKind> {
        try {
            run();
        } catch (const LmError& error) {
            EXPECT_EQ(error.family(), ErrorFamily::engine);
            return error.kind();
        }
        return std::nullopt;
    };
    const auto loaded = engine("gemma4.gguf", "mmproj.gguf");
    ASSERT_NE(loaded->visionEncoder(), nullptr);
    EXPECT_EQ(loaded->visionEncoder()->config().textEmbedding, spec.embedding);
    EXPECT_EQ(kindOf([&] { engine("gemma4.gguf", nullptr); }), ErrorKind::unsupported);
    EXPECT_EQ(kindOf([&] { engine("gemma.gguf", "mmproj.gguf"); }), ErrorKind::unsupported);
    EXPECT_EQ(kindOf([&] { engine("gemma4.gguf", "mmproj-wide.gguf"); }), ErrorKind::malformed);
    EXPECT_EQ(kindOf([&] { engine("gemma4.gguf", "gemma4.gguf"); }), ErrorKind::unsupported);   // a model, not a projector
    EXPECT_EQ(kindOf([&] { engine("gemma4.gguf", "missing.gguf"); }), ErrorKind::notFound);
    EXPECT_EQ(kindOf([&] { engine("gemma4.gguf", "mmproj.gguf", Backend::gpu); }), ErrorKind::unsupported);
}

}  // namespace
}  // namespace velmora::lm
