#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "lm/runtime.h"
#include "lm/vision_encoder.h"
#include "support/chat_model.h"
#include "support/image_writer.h"
#include "support/tiny_projector.h"
#include "support/vision_checks.h"
#include "test_support/temp_folder.h"

namespace velmora::lm {
namespace {

// A tiny Gemma 4 with image markers and its projector, and a photo on disk.
class VisionConversationTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto spec = test::gemma4ChatModelSpec(true);
        test::writeChatModel(folder_ / "gemma4.gguf", spec);
        test::TinyProjectorSpec projector;
        projector.textEmbedding = spec.embedding;
        test::buildTinyProjector(projector).write(folder_ / "mmproj.gguf");
        vision::RgbImage photo{40, 28, std::vector<std::uint8_t>(40 * 28 * 3)};
        std::mt19937 random(5);
        for (auto& b : photo.pixels) b = static_cast<std::uint8_t>(random() & 0xff);
        std::ofstream(folder_ / "photo.png", std::ios::binary) << test::pngOf(photo);
    }

    std::shared_ptr<Engine> engine(bool vision) {
        return test::visionEngine(folder_ / "gemma4.gguf", vision ? std::optional(folder_ / "mmproj.gguf") : std::nullopt, 256);
    }
    std::unique_ptr<Conversation> conversation(std::shared_ptr<Engine> e, std::optional<int> budget = 8) {
        return test::greedyConversation(std::move(e), budget);
    }
    Message withPhoto(const std::string& text) const { return test::photoMessage(folder_ / "photo.png", text); }

    velmora::test::TempFolder folder_;
};

TEST_F(VisionConversationTest, APhotoIsReadIntoThePromptWithinTheBudget) {
    auto c = conversation(engine(true));
    c->send(withPhoto("describe"), {}, 4);
    const auto withImage = c->lastSendStatistics().promptTokens;
    auto plain = conversation(engine(true));
    plain->send(Message::fromText(Role::user, "describe"), {}, 4);
    const auto textOnly = plain->lastSendStatistics().promptTokens;
    // The image's rows and its two markers; at most the budget of 8 rows.
    EXPECT_GT(withImage, textOnly + 2);
    EXPECT_LE(withImage, textOnly + 2 + 8);

    // The next turn keeps the image in the prompt and reuses its cached keys and values: as much as a
    // conversation without it reuses, and the image's rows and markers besides.
    c->send(Message::fromText(Role::user, "more"), {}, 4);
    plain->send(Message::fromText(Role::user, "more"), {}, 4);
    EXPECT_EQ(c->lastSendStatistics().reusedTokens, plain->lastSendStatistics().reusedTokens + (withImage - textOnly));
}

TEST_F(VisionConversationTest, ImagesNeedAVisionEngineAndAReadableFile) {
    auto text = conversation(engine(false));
    try {
        text->send(withPhoto("describe"), {}, 4);
        ADD_FAILURE() << "an engine without vision read an image";
    } catch (const LmError& error) {
        EXPECT_EQ(error.family(), ErrorFamily::message);
        EXPECT_EQ(error.kind(), ErrorKind::unsupported);
    }
    std::ofstream(folder_ / "photo.png", std::ios::binary) << "not a picture";
    EXPECT_THROW(conversation(engine(true))->send(withPhoto("describe"), {}, 4), LmError);
    EXPECT_THROW(conversation(engine(true), 0), LmError);
    EXPECT_THROW(conversation(engine(true), vision::kMaximumImageTokens + 1), LmError);
}

}  // namespace
}  // namespace velmora::lm
