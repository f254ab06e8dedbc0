#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "lm/error.h"
#include "lm/gguf_file.h"
#include "lm/vision_encoder.h"
#include "support/tiny_model.h"
#include "support/tiny_projector.h"
#include "support/vision_checks.h"
#include "test_support/temp_folder.h"

namespace velmora::lm::vision {
namespace {

using test::TinyProjectorSpec;

RgbImage randomImage(int width, int height, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3))};
    for (auto& b : image.pixels) b = static_cast<std::uint8_t>(random() & 0xff);
    return image;
}

// Runs the NumPy forward pass of the published architecture (tests/lm/reference).
void runReference(const std::string& arguments) { test::runPython(LM_VISION_REFERENCE, arguments); }

struct Projector {
    explicit Projector(const TinyProjectorSpec& spec = {})
        : bytes(test::buildTinyProjector(spec).bytes()), file(GgufFile::parse(bytes)) {}
    std::vector<std::byte> bytes;
    GgufFile file;
};

const auto expectFailure = test::expectLmFailure;

TEST(VisionProjector, ReadsTheHyperParametersOfAGemma4Projector) {
    const Projector p;
    const ProjectorConfig c = readProjectorConfig(p.file);
    EXPECT_EQ(c.embedding, 32u);
    EXPECT_EQ(c.heads, 2u);
    EXPECT_EQ(c.headDim, 16u);
    EXPECT_EQ(c.layers, 2u);
    EXPECT_EQ(c.patchSize, 4u);
    EXPECT_EQ(c.poolKernel, 3u);
    EXPECT_EQ(c.positionSlots, 16u);
    EXPECT_EQ(c.textEmbedding, 24u);
    EXPECT_FLOAT_EQ(c.mean[1], 0.4f);
    EXPECT_FLOAT_EQ(c.deviation[2], 0.7f);
}

TEST(VisionProjector, RefusesFilesThatAreNotGemma4ProjectorsWithATypedError) {
    const auto model = test::buildTinyModel({}).writer.bytes();
    expectFailure([&] { readProjectorConfig(GgufFile::parse(model)); }, ErrorFamily::engine, ErrorKind::unsupported);
    TinyProjectorSpec other;
    other.projectorType = "gemma3";
    const Projector gemma3(other);
    expectFailure([&] { VisionEncoder encoder(gemma3.file, 1); }, ErrorFamily::engine, ErrorKind::unsupported);

    // A projector missing one of its tensors is broken rather than foreign.
    for (const char* missing : {"v.blk.1.attn_k.weight", "v.blk.0.attn_q_norm.weight", "mm.input_projection.weight",
                                "v.patch_embd.weight", "v.position_embd.weight"}) {
        TinyProjectorSpec spec;
        spec.omitTensor = missing;
        const Projector broken(spec);
        expectFailure([&] { VisionEncoder encoder(broken.file, 1); }, ErrorFamily::engine, ErrorKind::malformed);
    }
    // A heads count that does not divide the width.
    TinyProjectorSpec oddHeads;
    oddHeads.heads = 3;
    const Projector odd(oddHeads);
    expectFailure([&] { readProjectorConfig(odd.file); }, ErrorFamily::engine, ErrorKind::malformed);
}

TEST(VisionPreprocessing, SizesKeepTheAspectRatioWithinTheTokenBudget) {
    ProjectorConfig gemma4;
    gemma4.patchSize = 16;
    gemma4.poolKernel = 3;
    struct Case {
        int width, height, budget, expectedWidth, expectedHeight;
    };
    // Sizes the reference runtime picks for the same images (0: only the bounds are checked).
    const Case cases[] = {
        {1024, 768, 280, 912, 672},   // a photo, shrunk to the budget
        {768, 1024, 280, 672, 912},   // the same photo upright
        {480, 480, 280, 480, 480},    // already on the grid: kept
        {100, 100, 280, 432, 432},    // small: grown to the fewest tokens
        {100, 100, 40, 0, 0},         // small with a small budget: grown, but not over it
        {4000, 30, 280, 3984, 48},    // a strip one token high
        {100000, 10, 280, 0, 0},      // a strip that would need thousands of tokens
        {10, 100000, 70, 0, 0},
        {1, 1, 1, 48, 48},
    };
    for (const auto& c : cases) {
        const PixelSize size = resizedSize(gemma4, c.width, c.height, c.budget);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " budget " + std::to_string(c.budget));
        EXPECT_EQ(size.width % 48, 0);
        EXPECT_EQ(size.height % 48, 0);
        EXPECT_LE((size.width / 48) * (size.height / 48), c.budget);
        if (c.expectedWidth > 0) {
            EXPECT_EQ(size.width, c.expectedWidth);
            EXPECT_EQ(size.height, c.expectedHeight);
        }
    }
    expectFailure([&] { resizedSize(gemma4, 0, 10, 280); }, ErrorFamily::message, ErrorKind::invalidArgument);
    expectFailure([&] { resizedSize(gemma4, 10, 10, 0); }, ErrorFamily::message, ErrorKind::invalidArgument);
    expectFailure([&] { resizedSize(gemma4, 10, 10, kMaximumImageTokens + 1); }, ErrorFamily::message,
                  ErrorKind::invalidArgument);
}

TEST(VisionPreprocessing, BicubicResizeAgreesWithAFloatingPointResampler) {
    const velmora::test::TempFolder folder;
    const RgbImage image = randomImage(37, 23, 3);
    test::writeFileBytes(folder / "in.rgb", image.pixels);
    struct Size {
        int width, height;
    };
    for (const Size s : {Size{12, 9}, Size{80, 50}, Size{37, 11}, Size{5, 23}, Size{60, 7}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const RgbImage resized = resizeBicubic(image, s.width, s.height);
        ASSERT_EQ(resized.pixels.size(), static_cast<std::size_t>(s.width * s.height * 3));
        runReference("resize " + (folder / "in.rgb").string() + " 37 23 " + std::to_string(s.width) + " " +
                     std::to_string(s.height) + " " + (folder / "out.rgb").string());
        const auto expected = test::readFileBytes(folder / "out.rgb");
        ASSERT_EQ(expected.size(), resized.pixels.size());
        int worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(expected[i] - resized.pixels[i]));
        // Fixed-point weights and rounding between the passes move a value by at most one step.
        EXPECT_LE(worst, 1);
    }
    const RgbImage grey{2, 1, {7, 7, 7, 200, 200, 200}};
    const RgbImage wide = resizeBicubic(grey, 8, 1);
    for (std::size_t i = 0; i < wide.pixels.size(); i += 3) {
        EXPECT_EQ(wide.pixels[i], wide.pixels[i + 1]);   // grey stays grey
        EXPECT_EQ(wide.pixels[i], wide.pixels[i + 2]);
    }
}

// The tower and projector against the NumPy forward pass of the published architecture: f16 weights
// read alike, float against double arithmetic.
TEST(VisionEncoder, EmbeddingsMatchAnIndependentForwardPass) {
    const velmora::test::TempFolder folder;
    const auto writer = test::buildTinyProjector({});
    writer.write(folder / "projector.gguf");
    const GgufFile file = GgufFile::open(folder / "projector.gguf");
    const VisionEncoder encoder(file, 3);
    for (const auto& [width, height] : {std::pair{36, 24}, std::pair{12, 60}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const RgbImage image = randomImage(width, height, static_cast<std::uint64_t>(width));
        const ImageEmbeddings embeddings = encoder.encodeResized(image);
        EXPECT_EQ(embeddings.tokens, static_cast<std::size_t>((width / 12) * (height / 12)));
        EXPECT_EQ(embeddings.width, 24u);
        test::writeFileBytes(folder / "image.rgb", image.pixels);
        runReference("embed " + (folder / "projector.gguf").string() + " " + (folder / "image.rgb").string() + " " +
                     std::to_string(width) + " " + std::to_string(height) + " " + (folder / "expected.f32").string());
        const auto [largest, worst] = test::largestDifference(test::readFloatFile(folder / "expected.f32"), embeddings.values);
        EXPECT_GT(largest, 0.1f);
        EXPECT_LT(worst, 1e-3f * largest) << "largest " << largest;
    }
}

TEST(VisionEncoder, EncodesAnyImageWithinTheBudgetAndRefusesBrokenOnes) {
    const Projector p;
    const VisionEncoder one(p.file, 1), four(p.file, 4);
    const RgbImage photo = randomImage(50, 31, 11);
    const ImageEmbeddings a = one.encode(photo, 8), b = four.encode(photo, 8);
    EXPECT_LE(a.tokens, 8u);
    EXPECT_EQ(a.tokens, a.gridWidth * a.gridHeight);
    EXPECT_GT(a.gridWidth, a.gridHeight);   // landscape stays landscape
    ASSERT_EQ(a.values.size(), b.values.size());
    for (std::size_t i = 0; i < a.values.size(); ++i) ASSERT_NEAR(a.values[i], b.values[i], 1e-5f);

    RgbImage truncated = photo;
    truncated.pixels.pop_back();
    expectFailure([&] { one.encode(truncated, 8); }, ErrorFamily::message, ErrorKind::invalidArgument);
    expectFailure([&] { one.encode(RgbImage{}, 8); }, ErrorFamily::message, ErrorKind::invalidArgument);
    expectFailure([&] { one.encodeResized(randomImage(13, 12, 1)); }, ErrorFamily::message, ErrorKind::invalidArgument);
    // Wider than the learned positions reach (16 patches of 4 pixels).
    expectFailure([&] { one.encodeResized(randomImage(72, 12, 1)); }, ErrorFamily::message, ErrorKind::invalidArgument);
}

TEST(VisionEncoder, ACancelledEncodeEndsAsACancellationAndAnUnsetFlagChangesNothing) {
    const Projector p;
    const VisionEncoder encoder(p.file, 2);
    const RgbImage photo = randomImage(50, 31, 11);
    const ImageEmbeddings plain = encoder.encode(photo, 8);
    const std::atomic<bool> calm{false}, cancelled{true};
    EXPECT_EQ(encoder.encode(photo, 8, &calm).values, plain.values);
    expectFailure([&] { encoder.encode(photo, 8, &cancelled); }, ErrorFamily::conversation, ErrorKind::cancelled);
    expectFailure([&] { encoder.encodeResized(randomImage(36, 24, 1), &cancelled); }, ErrorFamily::conversation,
                  ErrorKind::cancelled);
    expectFailure([&] { resizeBicubic(photo, 24, 12, &cancelled); }, ErrorFamily::conversation, ErrorKind::cancelled);
    EXPECT_EQ(resizeBicubic(photo, 24, 12, &calm).pixels, resizeBicubic(photo, 24, 12).pixels);
    // The flag set from another thread while the tower runs ends the encode between its blocks.
    TinyProjectorSpec deep;
    deep.layers = 40;
    const Projector deeper(deep);
    const VisionEncoder slow(deeper.file, 2);
    const RgbImage large = randomImage(48, 48, 3);
    bool landedInside = false;
    for (int delayMicros = 50; delayMicros < 200000 && !landedInside; delayMicros *= 2) {
        std::atomic<bool> stop{false};
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
            stop.store(true);
        });
        try {
            slow.encodeResized(large, &stop);
        } catch (const LmError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::cancelled);
            landedInside = true;
        }
        canceller.join();
    }
    EXPECT_TRUE(landedInside);
}

}  // namespace
}  // namespace velmora::lm::vision
