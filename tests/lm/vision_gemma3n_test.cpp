#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>

#include "lm/chat_format.h"
#include "lm/error.h"
#include "lm/gguf_file.h"
#include "lm/gguf_vocabulary.h"
#include "lm/runtime.h"
#include "lm/vision_encoder.h"
#include "support/chat_model.h"
#include "support/image_writer.h"
#include "support/tiny_mobilenet_projector.h"
#include "support/tiny_projector.h"
#include "support/vision_checks.h"
#include "test_support/temp_folder.h"

namespace velmora::lm::vision {
namespace {

using test::TinyMobileNetSpec;

// Noise no darker than 1, so a fitted picture's black border tells where it lies.
RgbImage brightNoise(int width, int height, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (auto& b : image.pixels) b = static_cast<std::uint8_t>(1 + random() % 255);
    return image;
}

// Runs the NumPy forward pass of Gemma 3n's tower (tests/lm/reference).
void runGemma3nReference(const std::string& arguments) { test::runPython(LM_GEMMA3N_VISION_REFERENCE, arguments); }

const auto expectLmError = test::expectLmFailure;

struct MobileNetFile {
    explicit MobileNetFile(const TinyMobileNetSpec& spec = {})
        : bytes(test::buildTinyMobileNetProjector(spec).bytes()), file(GgufFile::parse(bytes)) {}
    std::vector<std::byte> bytes;
    GgufFile file;
};

TEST(Gemma3nProjector, ReadsItsConfigAndRefusesBrokenTowers) {
    const MobileNetFile p;
    const ProjectorConfig c = readProjectorConfig(p.file);
    EXPECT_EQ(c.kind, ProjectorKind::gemma3n);
    EXPECT_EQ(c.embedding, 32u);
    EXPECT_EQ(c.textEmbedding, 24u);
    EXPECT_EQ(c.imageSize, 512u);
    EXPECT_EQ(c.imageTokens, 256u);
    EXPECT_FALSE(imageSeenBothWays(c));   // Gemma 3n reads images causally
    EXPECT_EQ(VisionEncoder(p.file, 1).config().imageTokens, 256u);

    // Broken rather than foreign: a tensor missing; a small file whose tower would need maps of gigabytes
    // (5000 channels at 256 x 256 pixels); a token count the tower does not make, and one not a square.
    std::vector<std::function<void(TinyMobileNetSpec&)>> breaks;
    for (const char* missing : {"v.conv_stem.conv.weight", "v.blk.0.1.conv_pwl.weight", "v.blk.2.1.attn.key.proj.weight",
                                "mm.soft_emb_norm.weight", "mm.input_projection.weight"}) {
        breaks.push_back([missing](TinyMobileNetSpec& s) { s.omitTensor = missing; });
    }
    breaks.push_back([](TinyMobileNetSpec& s) { s.stemChannels = 5000; });
    breaks.push_back([](TinyMobileNetSpec& s) { s.patchSize = 4; });
    breaks.push_back([](TinyMobileNetSpec& s) { s.patchSize = 3; });
    for (const auto& adjust : breaks) {
        TinyMobileNetSpec spec;
        adjust(spec);
        const MobileNetFile broken(spec);
        expectLmError([&] { VisionEncoder encoder(broken.file, 1); }, ErrorFamily::engine, ErrorKind::malformed);
    }
}

// The tower and projector against the NumPy forward pass: f16 weights read alike, float against double
// arithmetic. 512 pixels pool the fused map to the 16 x 16 grid; 128 pixels keep its 8 x 8.
TEST(Gemma3nProjector, EmbeddingsMatchAnIndependentForwardPass) {
    const velmora::test::TempFolder folder;
    for (const std::size_t size : {512u, 128u}) {
        SCOPED_TRACE(size);
        TinyMobileNetSpec spec;
        spec.imageSize = size;
        test::buildTinyMobileNetProjector(spec).write(folder / "projector.gguf");
        const GgufFile file = GgufFile::open(folder / "projector.gguf");
        const VisionEncoder encoder(file, 3);
        const RgbImage image = brightNoise(static_cast<int>(size), static_cast<int>(size), size);
        const ImageEmbeddings embeddings = encoder.encodeResized(image);
        EXPECT_EQ(embeddings.tokens, test::tinyMobileNetTokens(spec));
        EXPECT_EQ(embeddings.gridWidth * embeddings.gridHeight, embeddings.tokens);
        EXPECT_EQ(embeddings.width, 24u);
        test::writeFileBytes(folder / "image.rgb", image.pixels);
        runGemma3nReference("embed " + (folder / "projector.gguf").string() + " " + (folder / "image.rgb").string() + " " +
                            (folder / "expected.f32").string());
        const auto [largest, worst] = test::largestDifference(test::readFloatFile(folder / "expected.f32"), embeddings.values);
        EXPECT_GT(largest, 0.5f);
        EXPECT_LT(worst, 1e-3f * largest) << "largest " << largest;
    }
}

// Every picture is resized bilinearly to fit the square, its aspect ratio kept, and centred on black:
// the sizes the reference runtime gives.
TEST(Gemma3nPreprocessing, PicturesAreFittedIntoTheSquareOnBlack) {
    struct Case {
        int width, height, side, fittedWidth, fittedHeight;
    };
    const Case cases[] = {
        {1024, 768, 768, 768, 576},   // a photo, shrunk
        {768, 1024, 768, 576, 768},   // upright
        {300, 200, 768, 768, 512},    // small, grown
        {37, 91, 768, 313, 768},      // narrow: its width rounded up
        {768, 768, 768, 768, 768},    // already the square
        {4000, 3, 64, 64, 1},         // a strip keeps a row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const RgbImage fitted = fitIntoSquare(brightNoise(c.width, c.height, 3), c.side);
        ASSERT_EQ(fitted.width, c.side);
        ASSERT_EQ(fitted.height, c.side);
        int left = c.side, top = c.side, right = -1, bottom = -1;
        for (int y = 0; y < c.side; ++y) {
            for (int x = 0; x < c.side; ++x) {
                const auto* px = &fitted.pixels[(static_cast<std::size_t>(y) * c.side + x) * 3];
                if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        EXPECT_EQ(right - left + 1, c.fittedWidth);
        EXPECT_EQ(bottom - top + 1, c.fittedHeight);
        EXPECT_EQ(left, (c.side - c.fittedWidth) / 2);
        EXPECT_EQ(top, (c.side - c.fittedHeight) / 2);
    }

    // The values against a floating-point bilinear resampler: fixed-point rounding moves them by one at most.
    const velmora::test::TempFolder folder;
    for (const auto& [width, height] : {std::pair{300, 200}, std::pair{37, 91}, std::pair{20, 30}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const RgbImage image = brightNoise(width, height, 5);
        test::writeFileBytes(folder / "in.rgb", image.pixels);
        runGemma3nReference("fit " + (folder / "in.rgb").string() + " " + std::to_string(width) + " " +
                            std::to_string(height) + " 64 " + (folder / "out.rgb").string());
        const auto expected = test::readFileBytes(folder / "out.rgb");
        const RgbImage fitted = fitIntoSquare(image, 64);
        ASSERT_EQ(expected.size(), fitted.pixels.size());
        int worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            worst = std::max(worst, std::abs(expected[i] - fitted.pixels[i]));
        }
        EXPECT_LE(worst, 1);
    }
    expectLmError([] { fitIntoSquare(RgbImage{2, 2, {1, 2, 3}}, 64); }, ErrorFamily::message, ErrorKind::invalidArgument);
}

// The tower always makes its 256 tokens: a budget that allows them reads any picture; a smaller one is
// refused rather than broken silently.
TEST(Gemma3nPreprocessing, AnyPictureBecomesTheFixedTokensWithinABudgetThatAllowsThem) {
    TinyMobileNetSpec spec;
    spec.imageSize = 256;   // 16 x 16 tokens without pooling
    const MobileNetFile p(spec);
    const VisionEncoder encoder(p.file, 2);
    for (const auto& [width, height] : {std::pair{40, 28}, std::pair{600, 900}}) {
        const ImageEmbeddings e = encoder.encode(brightNoise(width, height, 9), 280);
        EXPECT_EQ(e.tokens, 256u);
        EXPECT_EQ(e.gridWidth, 16u);
        EXPECT_EQ(encoder.encode(brightNoise(width, height, 9), 256).values, e.values);
    }
    expectLmError([&] { encoder.encode(brightNoise(40, 28, 9), 255); }, ErrorFamily::message, ErrorKind::invalidArgument);
    expectLmError([&] { encoder.encodeResized(brightNoise(250, 256, 9)); }, ErrorFamily::message, ErrorKind::invalidArgument);
    expectLmError([&] { checkTokenBudget(encoder.config(), 70, ErrorFamily::configuration); }, ErrorFamily::configuration,
                  ErrorKind::invalidArgument);
}

// Gemma 3n takes an image as its rows between <start_of_image> and <end_of_image>, before the turn's text.
TEST(Gemma3nPrompt, ImageRowsLandBetweenGemma3MarkersBeforeTheText) {
    const auto model = test::buildTinyModel(test::gemma3nChatModelSpec()).writer.bytes();
    const Tokenizer tokenizer(readVocabulary(GgufFile::parse(model)));
    std::vector<std::size_t> positions;
    const auto ids = encodeChat(tokenizer, ChatFormat::gemma, {{ChatRole::user, "hello", "", {4}}}, true, positions);
    const TokenId open = static_cast<TokenId>(tokenizer.size() - 2), close = static_cast<TokenId>(tokenizer.size() - 1);
    ASSERT_EQ(positions.size(), 1u);
    const std::size_t at = positions[0];
    EXPECT_EQ(ids[at - 1], open);
    for (std::size_t i = at; i < at + 4; ++i) EXPECT_EQ(ids[i], kImageSlotToken);
    EXPECT_EQ(ids[at + 4], close);
    // <bos>, the turn opener (id 3 of the chat vocabulary) and "user\n" before; the text and the turn's
    // end (id 4) after.
    const auto text = [&](std::size_t from, std::size_t to) {
        return tokenizer.decode(std::vector<TokenId>(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                                     ids.begin() + static_cast<std::ptrdiff_t>(to)));
    };
    EXPECT_EQ(ids[1], 3);
    EXPECT_EQ(text(2, at - 1), "user\n");
    const auto end = static_cast<std::size_t>(std::find(ids.begin() + static_cast<std::ptrdiff_t>(at), ids.end(), 4) - ids.begin());
    ASSERT_LT(end, ids.size());
    EXPECT_EQ(text(at + 5, end), "hello");
}

// A tiny Gemma 3n with its projector through the engine and a conversation.
class Gemma3nVisionConversationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto spec = test::gemma3nChatModelSpec();
        test::writeChatModel(folder_ / "gemma3n.gguf", spec);
        TinyMobileNetSpec projector;
        projector.imageSize = 64;   // 4 x 4 tokens: a small prompt
        projector.textEmbedding = spec.embedding;
        test::buildTinyMobileNetProjector(projector).write(folder_ / "mmproj.gguf");
        test::TinyProjectorSpec gemma4;
        gemma4.textEmbedding = spec.embedding;
        test::buildTinyProjector(gemma4).write(folder_ / "mmproj-gemma4.gguf");
        std::ofstream(folder_ / "photo.png", std::ios::binary) << test::pngOf(brightNoise(40, 28, 5));
    }

    std::shared_ptr<Engine> engine(const char* projector = "mmproj.gguf") {
        return test::visionEngine(folder_ / "gemma3n.gguf", folder_ / projector, 128);
    }
    std::unique_ptr<Conversation> conversation(std::shared_ptr<Engine> e, int budget) {
        return test::greedyConversation(std::move(e), budget);
    }
    Message withPhoto(const std::string& text) const { return test::photoMessage(folder_ / "photo.png", text); }

    velmora::test::TempFolder folder_;
};

TEST_F(Gemma3nVisionConversationTest, APhotoTakesItsFixedRowsAndIsReusedOnTheNextTurn) {
    const auto e = engine();
    EXPECT_EQ(e->visionEncoder()->config().kind, ProjectorKind::gemma3n);
    auto c = conversation(e, 280);
    const Message reply = c->send(withPhoto("hello"), {}, 3);
    const auto withImage = c->lastSendStatistics().promptTokens;
    // The turn with its two markers and 4 x 4 rows.
    const auto expected = encodeChat(e->tokenizer(), e->chatFormat(), {{ChatRole::user, "hello", "", {16}}}, true);
    EXPECT_EQ(withImage, static_cast<std::int64_t>(expected.size()));

    // The next turn runs only what follows the first prompt: the image's rows are kept in the cache.
    c->send(Message::fromText(Role::user, "the"), {}, 3);
    EXPECT_GE(c->lastSendStatistics().reusedTokens, withImage);

    // Greedy replies repeat: the same photo reads the same.
    auto again = conversation(e, 280);
    EXPECT_EQ(again->send(withPhoto("hello"), {}, 3).text(), reply.text());
}

TEST_F(Gemma3nVisionConversationTest, ABudgetBelowTheTowersTokensAndAnotherFamilysProjectorAreRefused) {
    const auto e = engine();
    // 16 rows fit a budget of 16, not one of 15.
    EXPECT_NO_THROW(conversation(e, 16)->send(withPhoto("hello"), {}, 1));
    expectLmError([&] { conversation(e, 15); }, ErrorFamily::configuration, ErrorKind::invalidArgument);
    expectLmError([&] { engine("mmproj-gemma4.gguf"); }, ErrorFamily::engine, ErrorKind::malformed);
}

}  // namespace
}  // namespace velmora::lm::vision
