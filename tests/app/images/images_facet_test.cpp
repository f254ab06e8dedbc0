#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "app/json_variant.h"
#include "images_test_fixture.h"

namespace velmora::app::test {
namespace {

namespace fs = std::filesystem;
using inference::LocalImageModelDescriptor;

QString message(const ImagesHome& home) { return home.model().localImageGenerationMessage(); }

TEST(ImagesFacet, GuardsComeInTheirOrderAndLeaveGenerationOff) {
    ImagesHome guest;
    guest.open(false);
    runTask(guest.images().generateLocalImage("  ", ""));
    EXPECT_EQ(message(guest), "The account-free workspace supports text chats for now.");

    ImagesHome home;
    home.open(true);
    home.model().setSelectedTab(AppModel::SignedInTab::chat);
    runTask(home.images().generateLocalImage(" \n\t", ""));
    EXPECT_EQ(message(home), "Add a prompt first.");
    EXPECT_EQ(home.model().selectedTab(), AppModel::SignedInTab::chat);

    runTask(home.images().generateLocalImage("a lighthouse", ""));
    EXPECT_EQ(message(home), "Download a local image model first, then ask Tolva to make images.");
    EXPECT_EQ(home.model().selectedTab(), AppModel::SignedInTab::models);
    EXPECT_FALSE(home.model().isGeneratingLocalImage());
}

TEST(ImagesFacet, MakesStoresAndPublishesOnePictureAtATime) {
    ImagesHome home;
    home.open(true);
    home.installTinyImageModel();
    ASSERT_EQ(home.model().localImageModelStatus().value("kind").toString(), "ready");

    QStringList steps;
    QObject::connect(&home.model(), &AppModel::localImageGenerationProgressTextChanged, &home.model(),
                     [&] { steps << home.model().localImageGenerationProgressText(); });
    auto first = home.images().generateLocalImage("  a lighthouse at dusk ", "   ");
    ASSERT_TRUE(home.model().isGeneratingLocalImage());
    EXPECT_EQ(message(home), "Generating locally with SD 2.1...");
    // A second request while one runs changes nothing.
    home.model().setLocalImageGenerationMessage("unchanged");
    runTask(home.images().generateLocalImage("another", ""));
    EXPECT_EQ(message(home), "unchanged");
    EXPECT_TRUE(home.model().isGeneratingLocalImage());
    runTask(std::move(first));

    EXPECT_FALSE(home.model().isGeneratingLocalImage());
    EXPECT_TRUE(home.model().localImageGenerationProgressText().isNull());
    const auto count = LocalImageModelDescriptor::recommended().defaultStepCount;
    ASSERT_GE(steps.size(), 2);
    EXPECT_EQ(steps.front(), "Step 1 of " + QString::number(count));
    EXPECT_EQ(steps.at(steps.size() - 2), QString("Step %1 of %1").arg(count));
    EXPECT_TRUE(steps.back().isNull());

    const auto image = home.images().lastGeneratedLocalImageValue();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->id.starts_with("tolva-image-"));
    EXPECT_TRUE(image->id.ends_with(".png"));
    EXPECT_EQ(image->prompt, "a lighthouse at dusk");
    EXPECT_FALSE(image->negativePrompt);
    EXPECT_EQ(image->modelDisplayName, "SD 2.1");
    EXPECT_EQ(image->laneTitle, "Private Tolva");
    EXPECT_TRUE(image->seed && *image->seed != 0);
    EXPECT_EQ(message(home), QString::fromStdString("Encrypted " + image->id + " in your private local image library."));
    ASSERT_EQ(home.library().size(), 1u);
    EXPECT_EQ(home.library().front(), *image);

    // The pixels are only stored encrypted, and read back whole.
    const auto bytes = home.images().generatedLocalImageData(*image);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
    for (const auto& entry : fs::recursive_directory_iterator(home.images().localImageOutputDirectoryURL())) {
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();
    }

    // The encrypted picture counts in the storage report's local data.
    auto& models = *home.model().models();
    models.refreshLocalStorageReport();
    ASSERT_TRUE(waitUntil([&] { return !home.model().isRefreshingLocalStorageReport(); }));
    const auto owner = home.facet().sessionOwnerKeys().front();
    EXPECT_GE(models.localStorageReportValue().localDataBytes,
              home.services().localImageLibraryStore->approximateSizeBytes(owner));
    EXPECT_GT(home.services().localImageLibraryStore->approximateSizeBytes(owner), 0);

    // A fresh load of the library finds the same picture as the newest.
    home.model().setLocalGeneratedImages({});
    home.model().setLastGeneratedLocalImage({});
    home.images().loadLocalGeneratedImages();
    EXPECT_EQ(home.images().lastGeneratedLocalImageValue(), image);
}

TEST(ImagesFacet, LockDuringGenerationPublishesNothing) {
    ImagesHome home;
    home.open(true);
    home.installTinyImageModel();
    auto task = home.images().generateLocalImage("a quiet harbour", "");
    ASSERT_TRUE(home.model().isGeneratingLocalImage());
    home.facet().lockPrivateWorkspace();
    runTask(std::move(task));
    EXPECT_FALSE(home.model().isGeneratingLocalImage());
    EXPECT_TRUE(home.model().localGeneratedImages().isEmpty());
    EXPECT_FALSE(home.model().lastGeneratedLocalImage().isValid());
    EXPECT_TRUE(message(home).isNull());
}

TEST(ImagesFacet, PreviewsArePrivateShortLivedAndGoOnLock) {
    ImagesHome home;
    home.open(true);
    home.installTinyImageModel();
    const auto image = home.generate("a red kite");
    home.images().previewLifetime = std::chrono::milliseconds(100);

    runTask(home.images().openGeneratedLocalImage(image));
    runTask(home.images().openGeneratedLocalImage(image));
    const auto files = home.previewFiles();
    ASSERT_EQ(files.size(), 2u);
    auto opened = *home.home.openedFiles;
    std::sort(opened.begin(), opened.end());
    const auto& recorded = home.images().temporaryGeneratedImagePreviewURLs();
    EXPECT_EQ(opened, std::vector<fs::path>(recorded.begin(), recorded.end()));
    const auto folder = home.services().generatedImagePreviewFolder;
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    for (const auto& file : files) {
        EXPECT_TRUE(file.filename().string().starts_with("tolva-preview-"));
        EXPECT_EQ(file.filename().string().size(), std::string("tolva-preview-").size() + 36 + 4);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(*home.images().generatedLocalImageData(image), [&] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }());
    }
    EXPECT_TRUE(waitUntil([&] { return home.previewFiles().empty(); }));
    EXPECT_TRUE(home.images().temporaryGeneratedImagePreviewURLs().empty());

    // Cleared (as on a lock) while a preview is being written on a worker: removed, not opened.
    const auto openedBefore = home.home.openedFiles->size();
    auto late = home.images().openGeneratedLocalImage(image);
    home.images().clearGeneratedImagePreviews();
    runTask(std::move(late));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(home.images().temporaryGeneratedImagePreviewURLs().empty());
    EXPECT_EQ(home.home.openedFiles->size(), openedBefore);

    home.images().previewLifetime = std::chrono::minutes(2);
    runTask(home.images().openGeneratedLocalImage(image));
    ASSERT_EQ(home.previewFiles().size(), 1u);
    home.facet().lockPrivateWorkspace();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(home.images().temporaryGeneratedImagePreviewURLs().empty());
}

TEST(ImagesFacet, UnreadablePixelsAreReportedAndNothingIsWritten) {
    ImagesHome home;
    home.open(true);
    home.installTinyImageModel();
    const auto image = home.generate("a tall ship");
    const auto pixels = home.services().localImageLibraryStore->protectedPixelURL(
        image.id, home.facet().sessionOwnerKeys().front());
    ASSERT_TRUE(fs::exists(pixels));
    std::ofstream(pixels, std::ios::binary | std::ios::trunc) << "not a protected file";

    runTask(home.images().openGeneratedLocalImage(image));
    EXPECT_EQ(message(home), QString::fromStdString("Tolva could not unlock " + image.id +
                                                    ". The protected file was left untouched."));
    EXPECT_EQ(home.model().privateMemoryAccessNotice(), WorkspaceFacet::kPrivateMemoryAccessNotice);
    EXPECT_TRUE(home.previewFiles().empty());
    EXPECT_TRUE(home.home.openedFiles->empty());
    std::ifstream in(pixels, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a protected file");
}

TEST(ImagesFacet, UnlockingForDisplayReadsOnAWorkerAndAnswersWithTheBytesOrNothing) {
    ImagesHome home;
    home.open(true);
    home.installTinyImageModel();
    const auto image = home.generate("a paper lantern");
    std::vector<std::pair<QString, QByteArray>> answers;
    QObject::connect(home.model().images(), &ImagesFacet::generatedLocalImageUnlocked, home.model().images(),
                     [&](const QString& id, const QByteArray& bytes) { answers.emplace_back(id, bytes); });
    const QVariantMap asShown = toVariant(image.toJSON()).toMap();

    home.images().unlockGeneratedLocalImage(asShown);
    EXPECT_TRUE(answers.empty()) << "answered before the frame could go on";
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0].first, QString::fromStdString(image.id));
    EXPECT_EQ(answers[0].second.toStdString(), *home.images().generatedLocalImageData(image));

    // A file that cannot be opened answers with no bytes and says so, as opening it does.
    const auto pixels = home.services().localImageLibraryStore->protectedPixelURL(
        image.id, home.facet().sessionOwnerKeys().front());
    std::ofstream(pixels, std::ios::binary | std::ios::trunc) << "not a protected file";
    home.images().unlockGeneratedLocalImage(asShown);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1].second.isEmpty());
    EXPECT_EQ(message(home), QString::fromStdString("Tolva could not unlock " + image.id +
                                                    ". The protected file was left untouched."));
}

TEST(ImagesFacet, DeletingRemovesThePictureFromLibraryLastAndBubbles) {
    ImagesHome home;
    home.open(true);
    home.installTinyImageModel();
    const auto older = home.generate("first picture");
    const auto newer = home.generate("second picture");
    ASSERT_EQ(home.library().size(), 2u);
    EXPECT_EQ(home.library().front().id, newer.id);

    auto bubbles = home.chat().messagesValue();
    auto both = bubble(records::BubbleRole::assistant, "both");
    both.localImages = std::vector{newer, older};
    auto only = bubble(records::BubbleRole::assistant, "only");
    only.localImages = std::vector{newer};
    bubbles.push_back(both);
    bubbles.push_back(only);
    home.facet().publishMessages(bubbles);

    runTask(home.images().deleteGeneratedLocalImage(newer));
    EXPECT_EQ(message(home), QString::fromStdString("Deleted " + newer.id + " from this device."));
    ASSERT_EQ(home.library().size(), 1u);
    EXPECT_EQ(home.images().lastGeneratedLocalImageValue(), older);
    const auto& after = home.chat().messagesValue();
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[after.size() - 2].localImages, std::vector{older});
    EXPECT_FALSE(after.back().localImages);
    EXPECT_EQ(after.back().text, "only");

    runTask(home.images().deleteGeneratedLocalImage(older));
    EXPECT_TRUE(home.library().empty());
    EXPECT_FALSE(home.images().lastGeneratedLocalImageValue());
}

TEST(ImagesFacet, ActivationAndTransferStateLookups) {
    ImagesHome home;
    home.open(true);
    const auto& sd15 = LocalImageModelDescriptor::coreMLSD15();
    home.images().activateLocalImageModel(sd15);
    EXPECT_EQ(message(home), "SD 1.5 selected for local image generation.");
    EXPECT_EQ(home.services().localImageModelStore->descriptor(), sd15);
    EXPECT_EQ(home.model().localImageModelStatus().value("kind").toString(), "notInstalled");
    EXPECT_EQ(home.model().localImageModelStatus().value("modelID").toString(), QString::fromStdString(sd15.id));
    EXPECT_EQ(home.images().imageTransferState(sd15), ModelTransferState{});
    EXPECT_EQ(home.images().imageTransferState(QString::fromStdString(sd15.id)).value("state").toString(), "idle");

    // A preferences file that cannot be written: the choice is refused and said, nothing ends.
    const auto file = home.services().defaults->file();
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "blocker");
    home.images().activateLocalImageModel(LocalImageModelDescriptor::recommended());
    EXPECT_EQ(message(home), "The setting could not be saved. Check that your preferences folder can be written and try again.");
    EXPECT_EQ(home.services().localImageModelStore->descriptor(), sd15);
}

}  // namespace
}  // namespace velmora::app::test
