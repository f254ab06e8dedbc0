#include <gtest/gtest.h>

#include "app/json_variant.h"
#include "images_test_fixture.h"

namespace velmora::app::test {
namespace {

using inference::LocalImageModelDescriptor;
using records::BubbleRole;

const records::ChatBubble& lastBubble(const ImagesHome& home) { return home.chat().messagesValue().back(); }

TEST(ImageChat, ComposerPictureRequestBecomesAReplyWithThePicture) {
    ImagesHome home;
    home.open(true);
    home.installTinyImageModel();
    home.model().setSelectedConversationSource("VELMORA");
    home.model().setSelectedVelmoraReplyPath(AppModel::VelmoraReplyPath::velmoraTolva);
    home.model().setDraft("Draw me a lighthouse at dusk");
    const auto before = home.chat().messagesValue().size();

    auto send = home.chat().sendCurrentDraft();
    // The draft is cleared and the placeholder shown while the picture is made.
    EXPECT_TRUE(home.model().draft().isEmpty());
    EXPECT_TRUE(home.model().isSendingMessage());
    EXPECT_EQ(lastBubble(home).text, "Making that locally...");
    runTask(std::move(send));

    EXPECT_EQ(home.model().selectedConversationSource(), "PRIVATE_TOLVA");
    EXPECT_EQ(home.model().selectedVelmoraReplyPath(), AppModel::VelmoraReplyPath::localTolva);
    EXPECT_FALSE(home.model().activeLocalSessionID().isEmpty());
    EXPECT_FALSE(home.model().isSendingMessage());
    const auto& messages = home.chat().messagesValue();
    ASSERT_EQ(messages.size(), before + 2);
    EXPECT_EQ(messages[before].role, BubbleRole::user);
    EXPECT_EQ(messages[before].text, "Draw me a lighthouse at dusk");
    const auto& reply = messages.back();
    EXPECT_EQ(reply.role, BubbleRole::assistant);
    const auto image = home.images().lastGeneratedLocalImageValue();
    ASSERT_TRUE(image && image->duration);
    EXPECT_EQ(reply.localImages, std::vector{*image});
    EXPECT_EQ(reply.text, "Made this locally with SD 2.1 in " +
                              QString::number(*image->duration, 'f', 1).toStdString() +
                              "s and saved it to your local image library. I can reference it later in this private "
                              "workspace.");
    EXPECT_EQ(image->negativePrompt, "low quality, blurry, distorted, extra fingers, text artifacts, watermark");
    EXPECT_EQ(image->localSessionID, home.model().activeLocalSessionID().toStdString());
    EXPECT_EQ(home.model().providerLabel(), "Local image");
    EXPECT_EQ(home.home.openedFiles->size(), 0u);
}

TEST(ImageChat, WithoutAnImageModelTheReplyNamesTheRecommendedOne) {
    ImagesHome home;
    home.open(true);
    home.images().activateLocalImageModel(LocalImageModelDescriptor::coreMLSD15());
    home.model().setSelectedTab(AppModel::SignedInTab::chat);
    runTask(home.images().sendLocalImageRequest("make a picture of a fox", false));
    EXPECT_EQ(lastBubble(home).text,
              "I can make that locally once an image model is installed. Open Models and download SD 2.1. "
              "After that, ask me the same thing and I will save the image only inside this computer's workspace.");
    EXPECT_EQ(home.model().localImageGenerationMessage(), "Download SD 2.1 first, then ask Tolva to make images.");
    EXPECT_EQ(home.model().selectedTab(), AppModel::SignedInTab::models);
    EXPECT_FALSE(home.model().isSendingMessage());
    EXPECT_FALSE(home.model().isGeneratingLocalImage());
}

TEST(ImageChat, AccountFreeWorkspaceOnlySetsTheError) {
    ImagesHome home;
    home.open(false);
    home.model().setDraft("draw me a boat");
    const auto before = home.chat().messagesValue();
    runTask(home.images().sendLocalImageRequest("draw me a boat", true));
    EXPECT_EQ(home.model().errorMessage(),
              "Image generation isn't available in the account-free workspace yet. You can keep chatting here.");
    EXPECT_EQ(home.chat().messagesValue(), before);
    EXPECT_EQ(home.model().draft(), "draw me a boat");
    EXPECT_FALSE(home.model().isSendingMessage());
}

TEST(ImageChat, RequestWhileAnotherPictureIsMadeEndsWithThatPicturesSentence) {
    ImagesHome home;
    home.open(true);
    home.installTinyImageModel();
    auto studio = home.images().generateLocalImage("a studio picture", "");
    runTask(home.images().sendLocalImageRequest("draw me a mountain", false));
    EXPECT_EQ(lastBubble(home).text, "Generating locally with SD 2.1...");
    EXPECT_FALSE(lastBubble(home).localImages);
    EXPECT_FALSE(home.model().isSendingMessage());
    runTask(std::move(studio));
    EXPECT_FALSE(lastBubble(home).localImages);
}

TEST(ImageChat, RecentPicturesBecomeDocumentsOnThePrivateLaneOrWhenAskedAbout) {
    ImagesHome home;
    home.open(true);
    home.model().setSelectedConversationSource("PRIVATE_TOLVA");
    EXPECT_TRUE(home.images().recentGeneratedImageDocuments("tell me about my day").empty());

    QVariantList library;
    for (int i = 0; i < 7; ++i) library.push_back(toVariant(madeUpImage("img-" + std::to_string(i), i).toJSON()));
    home.model().setLocalGeneratedImages(library);

    home.model().setSelectedConversationSource("VELMORA");
    EXPECT_TRUE(home.images().recentGeneratedImageDocuments("tell me about my day").empty());
    EXPECT_EQ(home.images().recentGeneratedImageDocuments("what was that DRAWING?").size(), 5u);

    home.model().setSelectedConversationSource("PRIVATE_TOLVA");
    const auto documents = home.images().recentGeneratedImageDocuments("tell me about my day");
    ASSERT_EQ(documents.size(), 5u);
    EXPECT_EQ(documents.front().id, "generated-image-img-0");
    EXPECT_EQ(documents.back().id, "generated-image-img-4");
    const auto& d = documents.front();
    EXPECT_EQ(d.sourceID, "generated-images");
    EXPECT_EQ(d.sourceKind, vault::LocalDataVaultSourceKind::generatedImages);
    EXPECT_TRUE(d.isLocalOnly());
    EXPECT_EQ(d.sourceTitle, "Local image library");
    EXPECT_EQ(d.title, "prompt of img-0");
    EXPECT_EQ(d.subtitle, "Stable Diffusion 2.1");
    EXPECT_TRUE(d.preview.starts_with("Generated ") && d.preview.ends_with(" and encrypted as img-0.png."));
    EXPECT_EQ(d.body,
              "Prompt: prompt of img-0\nModel: Stable Diffusion 2.1\nEncrypted image record on this device: img-0.png");
    EXPECT_EQ(d.tags, (std::vector<std::string>{"local", "image", "generated", "Stable Diffusion 2.1"}));

    auto full = madeUpImage("full.png", 0);
    full.negativePrompt = "blurry";
    full.seed = 4294967295u;
    full.laneTitle = "Private Tolva";
    full.modelDisplayName.clear();
    home.model().setLocalGeneratedImages({toVariant(full.toJSON())});
    const auto one = home.images().recentGeneratedImageDocuments("hello");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front().subtitle, "Generated locally");
    EXPECT_EQ(one.front().body,
              "Prompt: prompt of full.png\nNegative prompt: blurry\nSeed: 4294967295\n"
              "Encrypted image record on this device: full.png\nLane: Private Tolva");
}

}  // namespace
}  // namespace velmora::app::test
