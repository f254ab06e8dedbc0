// A new guest's way from nothing to a first private reply, through the views only: the local
// hub serves a tiny model under the catalog's recommended entry, the test presses the Models
// page's controls by object name, and the reply streams into the chat from the real inference
// service.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QQuickItem>
#include <fstream>
#include <functional>

#include "app/app_model.h"
#include "app/chat/chat_facet.h"
#include "app/models/models_facet.h"
#include "app/images/images_facet.h"
#include "app/workspace/workspace_facet.h"
#include "images/random_model_writer.h"
#include "inference/local_image_model_descriptor.h"
#include "models_hub.h"
#include "models_page_driver.h"
#include "platform/atomic_file.h"
#include "support/chat_model.h"
#include "test_support/temp_folder.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using inference::LocalModelDescriptor;

using namespace models_page;

std::string tinyModel(const std::filesystem::path& folder) {
    const auto file = folder / "served.gguf";
    lm::test::writeChatModel(file, lm::test::chatModelSpec("gemma", true));
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModelsFirstRun : public ::testing::Test {
protected:
    void SetUp() override { harness.takeWarnings(); }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }

    ViewHarness& harness = ViewHarness::shared();
    PrivateFolders folders;
    ModelsHub hub;
    ViewWorkspace home{false, [this](app::AppServiceDependencies& d) {
        d.modelHub = hub.settings();
        d.inferenceTransportOptions.emplace();
        d.inferenceTransportOptions->serviceExecutable = VELMORA_SERVICE_PROGRAM;
    }};
};

TEST_F(ModelsFirstRun, ANewGuestDownloadsTheRecommendedModelAndGetsAPrivateReply) {
    const auto& recommended = LocalModelDescriptor::recommended();
    hub.serve(recommended, tinyModel(folders.folder.path()));

    QVariantMap objects = home.objects();
    objects.insert("accountServerHost", "api.velmora.app");
    QQuickItem* root = harness.show("Root/RootView.qml", objects, 1180, 780);
    ASSERT_NE(root, nullptr);
    QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
    harness.settle();
    ASSERT_TRUE(home.model().hasOpenWorkspace());

    press(root, "local.navigation.models");
    ASSERT_TRUE(isShown(root, "modelsView"));
    EXPECT_TRUE(isShown(root, "models.guestSetup"));
    harness.screenshot(root->window(), "first-run-1-models");

    // Download: the row follows the transfer and the new model becomes the active one.
    press(root, "local.model.action." + QString::fromStdString(recommended.id));
    ASSERT_TRUE(waitFor([&] { return home.model().models()->isLocalModelReady(); }, 60'000))
        << home.model().errorMessage().toStdString();
    harness.settle();
    EXPECT_TRUE(isShown(root, "models.installedSetup"));
    EXPECT_EQ(hub.server().requestsTo(ModelsHub::pathOf(recommended)).size(), 1u);
    harness.screenshot(root->window(), "first-run-2-installed");

    // The quick reply check runs through the real service; a tiny random model seldom says
    // "ready", so either outcome is recorded and the page shows it.
    press(root, "local.setup.check");
    ASSERT_TRUE(waitFor([&] { return !home.model().isBenchmarkingLocalModel(); }, 120'000));
    harness.settle();
    EXPECT_TRUE(home.model().models()->activeModelBenchmark().has_value());
    harness.screenshot(root->window(), "first-run-3-checked");

    // Back to the chat on the private lane, and a reply streams in.
    press(root, "local.setup.chat");
    ASSERT_TRUE(waitFor([&] { return home.model().selectedTab() == app::AppModel::SignedInTab::chat; }, 10'000));
    harness.settle();
    ASSERT_TRUE(isShown(root, "chatView"));
    ASSERT_TRUE(home.model().chat()->canSendMessages()) << home.model().chat()->disabledSendMessage().toStdString();
    findNamed(root, "composerInput")->setProperty("text", "Hello there, how are you?");
    harness.settle();
    int streamed = 0;
    QObject::connect(&home.model(), &app::AppModel::messagesChanged, [&] { ++streamed; });
    press(root, "sendMessage");
    // The user's message shows before the turn is prepared and marked as sending, so the wait is
    // for the reply's text, not only for the send to end.
    const auto replied = [&] {
        const auto shown = home.model().messages();
        if (home.model().isSendingMessage() || shown.isEmpty()) return false;
        const auto last = shown.back().toMap();
        return last.value("role").toString().toLower() == "assistant" &&
               !last.value("text").toString().trimmed().isEmpty();
    };
    ASSERT_TRUE(waitFor(replied, 180'000));
    harness.settle();
    const auto messages = home.model().messages();
    ASSERT_GE(messages.size(), 2);
    const auto reply = messages.back().toMap();
    EXPECT_EQ(reply.value("role").toString().toLower(), "assistant") << reply.value("text").toString().toStdString();
    EXPECT_FALSE(reply.value("text").toString().trimmed().isEmpty());
    // Tokens that arrive while a conversion runs are applied together, so a slow machine may see
    // the whole reply at once: the user's message first, then at least one reply update.
    EXPECT_GE(streamed, 2) << "the user's message, then the reply";
    harness.screenshot(root->window(), "first-run-4-private-reply");
}

TEST_F(ModelsFirstRun, AnImageModelInstallsFromTheStudioAndMakesAPicture) {
    const auto& image = inference::LocalImageModelDescriptor::recommended();
    images::writeRandomModel(folders.folder / "image-model", images::RandomModelSpec::tiny(true));
    hub.serveFolder("/stabilityai/stable-diffusion-2-1-base/resolve/main/", folders.folder / "image-model");

    QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
    home.model().setPhase(app::AppModel::Phase::signedIn);
    QQuickItem* page =
        harness.show("Models/ModelsView.qml", {{"appModel", QVariant::fromValue<QObject*>(&home.model())}}, 1180, 780);
    ASSERT_NE(page, nullptr);
    press(page, "models.image.row." + QString::fromStdString(image.id));
    ASSERT_TRUE(waitFor([&] { return home.model().images()->isImageModelReady(); }, 60'000))
        << home.model().localImageGenerationMessage().toStdString();
    harness.settle();
    EXPECT_EQ(textOf(page, "models.image.status"), "Image model ready");

    findNamed(page, "models.image.prompt")->setProperty("text", "a small red fox");
    harness.settle();
    press(page, "models.image.generate");
    ASSERT_TRUE(waitFor([&] { return !home.model().isGeneratingLocalImage() &&
                                     home.model().lastGeneratedLocalImage().isValid(); },
                        180'000))
        << home.model().localImageGenerationMessage().toStdString();
    harness.settle();
    EXPECT_TRUE(isShown(page, "models.image.preview"));
    EXPECT_EQ(home.model().lastGeneratedLocalImage().toMap().value("prompt").toString(), "a small red fox");
    EXPECT_TRUE(textOf(page, "models.image.preview.title").endsWith(".png"));
    // The picture is decrypted and decoded off the frame, then shown in place of the lock.
    auto* preview = findNamed(page, "models.image.preview");
    ASSERT_TRUE(waitFor([&] { return findNamed(preview, "decryptedPixels")->property("decoded").toBool(); }, 10'000));
    harness.settle();
    EXPECT_TRUE(isShown(preview, "decryptedPixels"));
    EXPECT_FALSE(isShown(preview, "protectedCaption"));
    scrollIntoView(qobject_cast<QQuickItem*>(preview));
    harness.settle();
    harness.screenshot(page->window(), "first-run-5-picture");
    // Delete removes the picture from the library, and its preview goes.
    press(page, "models.image.preview.delete");
    ASSERT_TRUE(waitFor([&] { return !home.model().lastGeneratedLocalImage().isValid(); }, 10'000));
    harness.settle();
    EXPECT_FALSE(isShown(page, "models.image.preview"));
}

}  // namespace
}  // namespace velmora::ui::test
