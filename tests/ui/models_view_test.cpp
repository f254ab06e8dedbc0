// The Models page over the real controller and a local model hub: each main state is reached
// by pressing what a user presses (by object name), checked by what changed, and saved as
// screenshots at the window's two sizes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>
#include <fstream>
#include <functional>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/images/images_facet.h"
#include "app/models/models_facet.h"
#include "app/workspace/workspace_facet.h"
#include "images/random_model_writer.h"
#include "inference/local_image_model_descriptor.h"
#include "inference/local_model_benchmark.h"
#include "models_hub.h"
#include "models_page_driver.h"
#include "test_support/temp_folder.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using Phase = app::AppModel::Phase;
using inference::LocalModelDescriptor;

using namespace models_page;

class ModelsView : public ::testing::Test {
protected:
    ModelsView()
        : home(true, [this](app::AppServiceDependencies& d) { d.modelHub = hub.settings(); }) {}

    void SetUp() override { harness.takeWarnings(); }
    void TearDown() override {
        hub.release();
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }

    QQuickItem* showPage(Phase phase, int width = 1180, int height = 780) {
        QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
        home.model().setPhase(phase);
        return harness.show("Models/ModelsView.qml", {{"appModel", QVariant::fromValue<QObject*>(&home.model())}}, width,
                            height);
    }

    // Scrolls the page so the named item is at the top, for a screenshot of it.
    void scrollTo(QQuickItem* page, const QString& name) {
        QQuickItem* target = item(page, name);
        auto* scroll = item(page, "models.scroll");
        ASSERT_TRUE(target && scroll);
        auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        const QPointF at = target->mapToItem(flickable->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        const double most = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
        flickable->setProperty("contentY", std::min(std::max(0.0, at.y() - 12), most));
        harness.settle();
    }

    // Every state saved is also checked for rows and columns that spread their items apart.
    void shoot(QQuickItem* page, const QString& name) {
        EXPECT_EQ(spreadRows(page), QStringList()) << name.toStdString();
        harness.screenshot(page->window(), "models-" + name);
    }

    app::ModelsFacet& models() { return *home.model().models(); }
    QString transfer(const LocalModelDescriptor& d) {
        return app::ModelsFacet::transferVariant(models().transferState(d)).value("state").toString();
    }

    ViewHarness& harness = ViewHarness::shared();
    ModelsHub hub;
    ViewWorkspace home;
    const LocalModelDescriptor& recommended = LocalModelDescriptor::recommended();
    const QString recommendedAction = "local.model.action." + QString::fromStdString(recommended.id);
};

TEST_F(ModelsView, AGuestWithNothingInstalledIsLedToTheRecommendedModel) {
    QQuickItem* page = showPage(Phase::localOnly);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(textOf(page, "models.title"), "Models that stay here");
    EXPECT_TRUE(isShown(page, "models.noAccount"));
    EXPECT_TRUE(isShown(page, "models.guestSetup"));
    EXPECT_FALSE(isShown(page, "models.quickStart"));
    EXPECT_FALSE(isShown(page, "models.discovery")) << "behind More models for a guest";
    EXPECT_FALSE(isShown(page, "models.tools"));
    EXPECT_FALSE(isShown(page, "models.imageStudio"));
    EXPECT_EQ(accessibleName(page, recommendedAction), "Download or set up " + QString::fromStdString(recommended.displayName));
    EXPECT_TRUE(enabled(page, recommendedAction));
    // Nothing on the page tells a Linux user about a Mac.
    for (const QString& text : visibleTexts(page)) EXPECT_FALSE(text.contains("Mac")) << text.toStdString();
    shoot(page, "guest-nothing-installed");

    press(page, "models.moreModels.toggle");
    EXPECT_TRUE(isShown(page, "models.chatModelsCard"));
    EXPECT_TRUE(isShown(page, "models.discovery"));
    EXPECT_TRUE(isShown(page, "models.tools"));
    press(page, "models.setupDetails.toggle");
    EXPECT_TRUE(isShown(page, "models.activeModel"));
    EXPECT_FALSE(isShown(page, "models.automaticWork")) << "signed-in users only";
    harness.closeAll();

    page = showPage(Phase::localOnly, 1600, 1000);
    shoot(page, "guest-nothing-installed-1600");
}

TEST_F(ModelsView, ASignedInUserWithoutAModelSeesTheQuickStart) {
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(isShown(page, "models.quickStart"));
    EXPECT_EQ(textOf(page, "models.quickStart.title"), "Start with one reply");
    {  // The icon sits beside its heading, centred on it.
        auto* icon = item(page, "models.quickStart.icon");
        auto* title = item(page, "models.quickStart.title");
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(title, nullptr);
        const double iconCentre = icon->mapToScene({0, icon->height() / 2}).y();
        const double titleCentre = title->mapToScene({0, title->property("contentHeight").toDouble() / 2}).y();
        EXPECT_NEAR(iconCentre, titleCentre, 2.0);
    }
    EXPECT_EQ(textOf(page, "models.quickStart.checkState"), "No local benchmark yet");
    EXPECT_TRUE(isShown(page, "models.quickStart.statusDetail"));
    EXPECT_FALSE(enabled(page, "local.setup.check")) << "no model is ready";
    EXPECT_FALSE(isShown(page, "local.setup.chat"));
    EXPECT_FALSE(isShown(page, "models.noAccount"));
    EXPECT_TRUE(isShown(page, "models.imageStudio"));
    EXPECT_TRUE(isShown(page, "models.discovery"));
    EXPECT_EQ(textOf(page, "models.tools.subtitle"), "For setup, benchmarks, and custom performance");
    shoot(page, "signed-in-nothing-installed");
    press(page, "models.tools.group.toggle");
    EXPECT_EQ(textOf(page, "models.tools.subtitle"), "Hide advanced model tools");
    EXPECT_TRUE(isShown(page, "models.storage"));
    EXPECT_TRUE(isShown(page, "models.runtime"));
    scrollTo(page, "models.tools");
    shoot(page, "signed-in-tools");
}

// In the tools, the official-model setup button stands above the access footnote, not on it.
TEST_F(ModelsView, TheAccessCardKeepsItsSetUpButtonOffTheFootnote) {
    QQuickItem* page = showPage(Phase::signedIn, 1366, 768);
    ASSERT_NE(page, nullptr);
    press(page, "models.tools.group.toggle");
    ASSERT_TRUE(isShown(page, "models.access.setUp"));
    scrollTo(page, "models.accessCard");
    const auto sceneRect = [&](const char* name) {
        QQuickItem* shown = item(page, name);
        return shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
    };
    const QRectF button = sceneRect("models.access.setUp");
    const QRectF footnote = sceneRect("models.access.footnote");
    EXPECT_GT(button.height(), 20);
    EXPECT_LE(button.bottom(), footnote.top()) << "the button ends at " << button.bottom() << ", the footnote starts at " << footnote.top();
    EXPECT_LE(footnote.bottom(), sceneRect("models.accessCard").bottom());
    shoot(page, "tools-access-1366x768");
}

TEST_F(ModelsView, ADownloadShowsItsProgressAndCanBeCancelledAndRetried) {
    const std::string bytes = modelBytes(4 << 20);
    hub.serve(recommended, bytes);
    hub.holdAt(bytes.size() / 2);
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    press(page, recommendedAction);
    ASSERT_TRUE(waitFor([&] { return models().transferState(recommended).receivedBytes >= bytes.size() / 2; }));
    harness.settle();
    const QString downloads = "models.download." + QString::fromStdString(recommended.id);
    EXPECT_TRUE(isShown(page, "models.downloadsCard"));
    EXPECT_EQ(textOf(page, downloads + ".progress.percent"), "Downloading 50%");
    EXPECT_TRUE(textOf(page, downloads + ".progress.detail").contains(" of 4.2 MB")) << textOf(page, downloads + ".progress.detail").toStdString();
    EXPECT_FALSE(enabled(page, recommendedAction)) << "one download at a time";
    shoot(page, "downloading");

    press(page, downloads + ".cancel");
    ASSERT_TRUE(waitFor([&] { return transfer(recommended) == "cancelled"; }));
    harness.settle();
    EXPECT_EQ(textOf(page, downloads + ".text"), "Cancelled. You can retry from the beginning.");
    EXPECT_TRUE(enabled(page, recommendedAction));

    hub.release();
    press(page, downloads + ".retry");
    ASSERT_TRUE(waitFor([&] { return models().isLocalModelReady(); })) << transfer(recommended).toStdString();
    harness.settle();
    EXPECT_FALSE(isShown(page, "models.downloadsCard"));
    EXPECT_TRUE(isShown(page, "models.installedSetup"));
    EXPECT_EQ(accessibleName(page, recommendedAction), "Using " + QString::fromStdString(recommended.displayName));
}

// While the first model downloads, what the user types in the chat stays as the draft with
// Send off, and can be sent once the model is in.
TEST_F(ModelsView, WhileAModelDownloadsTheMessageFieldKeepsTheDraft) {
    const std::string bytes = modelBytes(1 << 20);
    hub.serve(recommended, bytes);
    hub.holdAt(bytes.size() / 2);
    QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
    home.model().setPhase(Phase::signedIn);
    home.model().setSelectedTab(app::AppModel::SignedInTab::models);
    QVariantMap objects = home.objects();
    objects.insert("accountServerHost", "api.velmora.app");
    QQuickItem* root = harness.show("Root/RootView.qml", objects, 1366, 768);
    ASSERT_NE(root, nullptr);
    press(root, recommendedAction);
    ASSERT_TRUE(waitFor([&] { return models().transferState(recommended).receivedBytes >= bytes.size() / 2; }));
    press(root, "local.navigation.chat");
    auto* field = item(root, "composerInput");
    ASSERT_NE(field, nullptr);
    click(field);
    for (const char c : std::string("Hello there")) QTest::keyClick(root->window(), c);
    harness.settle();
    EXPECT_EQ(home.model().draft(), "Hello there");
    EXPECT_FALSE(enabled(root, "sendMessage"));
    harness.screenshot(root->window(), "chat-message-field-during-download-1366x768");

    hub.release();
    ASSERT_TRUE(waitFor([&] { return models().isLocalModelReady(); })) << transfer(recommended).toStdString();
    harness.settle();
    EXPECT_EQ(textOf(root, "composerInput"), "Hello there");
    EXPECT_TRUE(enabled(root, "sendMessage"));
}

TEST_F(ModelsView, AFailedDownloadSaysWhyAndRetriesFromTheRow) {
    const auto& other = LocalModelDescriptor::qwen3_0_6B();
    const QString action = "local.model.action." + QString::fromStdString(other.id);
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    press(page, action);
    ASSERT_TRUE(waitFor([&] { return transfer(other) == "failed"; }));
    harness.settle();
    const QString row = "models.chatRow." + QString::fromStdString(other.id);
    EXPECT_TRUE(isShown(page, row + ".failure"));
    EXPECT_TRUE(textOf(page, row + ".failure").contains("404")) << textOf(page, row + ".failure").toStdString();
    EXPECT_TRUE(isShown(page, "models.download." + QString::fromStdString(other.id) + ".retry"));
    scrollTo(page, "models.downloadsCard");
    shoot(page, "failed-download");

    hub.serve(other, modelBytes(64 << 10));
    press(page, "models.download." + QString::fromStdString(other.id) + ".retry");
    ASSERT_TRUE(waitFor([&] { return transfer(other) == "idle"; }));
    harness.settle();
    EXPECT_FALSE(isShown(page, row + ".failure"));
    EXPECT_EQ(accessibleName(page, action).left(5), "Using") << "the first model installed becomes active";
}

TEST_F(ModelsView, AGatedModelWithoutATokenOpensTheTokenSetup) {
    const auto& gated = LocalModelDescriptor::gemma3nE2B();
    const QString action = "local.model.action." + QString::fromStdString(gated.id);
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(textOf(page, "models.chatRow." + QString::fromStdString(gated.id) + ".caption"),
              "Needs Hugging Face approval and one read token.");
    press(page, action);
    EXPECT_TRUE(hub.server().requests().empty()) << "Set up starts nothing";
    EXPECT_TRUE(isShown(page, "models.access.tokenField"));
    EXPECT_EQ(textOf(page, "models.access.dismiss"), "Hide setup");
    EXPECT_TRUE(visibleTexts(page).contains("Create a Read token, paste the hf_ value here, then download Gemma in-app."));
    scrollTo(page, "models.accessCard");
    shoot(page, "gated-token-setup");

    // A refused token stays in the field; the controller says why.
    findNamed(page, "models.access.tokenField")->setProperty("text", "not-a-token");
    press(page, "models.access.save");
    EXPECT_FALSE(home.model().errorMessage().isEmpty());
    EXPECT_EQ(textOf(page, "models.access.tokenField"), "not-a-token");
    EXPECT_FALSE(home.model().hasHuggingFaceAccessToken());

    press(page, "models.access.createToken");
    ASSERT_EQ(home.openedUrls.size(), 1u);
    EXPECT_EQ(home.openedUrls.back(), hub.baseURL() + "/settings/tokens") << "the token page of the hub in use";
    press(page, "models.access.dismiss");
    EXPECT_FALSE(isShown(page, "models.access.tokenField"));
    EXPECT_TRUE(isShown(page, "models.access.setUp"));
}

TEST_F(ModelsView, AnInstalledActiveModelOffersTheCheckAndThePrivateChat) {
    home.installModel(recommended);
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(isShown(page, "models.installedSetup"));
    EXPECT_EQ(textOf(page, "models.installedSetup.caption"), "Downloaded. Ready for a first reply check.");
    EXPECT_FALSE(isShown(page, "models.quickStart")) << "the quick start moved into the details";
    EXPECT_FALSE(enabled(page, recommendedAction)) << "Using";
    EXPECT_EQ(textOf(page, "models.chatRow." + QString::fromStdString(recommended.id) + ".caption"), "Ready for chat now.");
    press(page, "models.setupDetails.toggle");
    EXPECT_EQ(textOf(page, "models.activeModel.file"), QString::fromStdString(recommended.fileName));
    shoot(page, "installed-active");

    home.model().setSelectedTab(app::AppModel::SignedInTab::models);
    press(page, "local.setup.chat");
    ASSERT_TRUE(waitFor([&] { return home.model().selectedTab() == app::AppModel::SignedInTab::chat; }));
    EXPECT_EQ(home.model().selectedConversationSource(), "PRIVATE_TOLVA");
}

TEST_F(ModelsView, TheBenchmarkShowsWhileRunningAndItsRecordWhenDone) {
    home.installModel(recommended);
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    press(page, "models.tools.group.toggle");

    home.model().setIsBenchmarkingLocalModel(true);
    harness.settle();
    EXPECT_TRUE(isShown(page, "local.setup.stop"));
    EXPECT_EQ(textOf(page, "local.setup.checking"), "Checking\u2026");
    EXPECT_FALSE(isShown(page, "local.setup.check"));
    EXPECT_EQ(textOf(page, "models.benchmark.run"), "Running\u2026");
    EXPECT_FALSE(enabled(page, "models.benchmark.run"));
    shoot(page, "benchmark-running");

    inference::LocalModelBenchmark record;
    record.modelID = recommended.id;
    record.recordSuccess("CPU", "Balanced", 1.4, 2.2, inference::referenceDate(std::chrono::system_clock::now()));
    home.model().services().localModelBenchmarkStore->saveAll({{recommended.id, record}});
    home.model().setModelBenchmarks({{QString::fromStdString(recommended.id), QVariantMap{{"benchmarkCount", 1}}}});
    home.model().setIsBenchmarkingLocalModel(false);
    harness.settle();
    EXPECT_TRUE(isShown(page, "local.setup.check"));
    EXPECT_NE(textOf(page, "models.benchmark.status"), "No local benchmark yet");
    EXPECT_TRUE(isShown(page, "models.benchmark.chip.0"));
    EXPECT_TRUE(enabled(page, "models.benchmark.run")) << "the model is installed; the runtime is not";
    scrollTo(page, "models.benchmark");
    shoot(page, "benchmark-done");
}

TEST_F(ModelsView, DiscoveryListsAPublicFileThatDownloadsWithOneTap) {
    const std::string path = std::string("/") + ModelsHub::kDiscoveredRepository + "/resolve/main/" + ModelsHub::kDiscoveredFile;
    hub.serve(path, modelBytes(96 << 10));
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    press(page, "models.discovery.check");
    ASSERT_TRUE(waitFor([&] { return !home.model().isCheckingHardwareModelRecommendations(); }));
    harness.settle();
    ASSERT_FALSE(models().recommendations().empty()) << home.model().hardwareModelRecommendationMessage().toStdString();
    const QString row = "models.discovery.row." + QString::fromStdString(models().recommendations().front().id());
    EXPECT_TRUE(isShown(page, row));
    EXPECT_EQ(textOf(page, "models.discovery.state.1"), "Checked");
    scrollTo(page, "models.discovery");
    shoot(page, "discovery-results");

    press(page, row);
    ASSERT_TRUE(waitFor([&] { return textOf(page, row + ".action") == "Using in chat"; }))
        << textOf(page, row + ".action").toStdString();
    EXPECT_FALSE(enabled(page, row));
}

TEST_F(ModelsView, AnImageModelDownloadsWithProgressAndBecomesReady) {
    const auto& image = inference::LocalImageModelDescriptor::recommended();
    velmora::test::TempFolder served;
    images::writeRandomModel(served / "image-model", images::RandomModelSpec::tiny(true));
    hub.serveFolder("/stabilityai/stable-diffusion-2-1-base/resolve/main/", served / "image-model");
    hub.holdAt(0);  // the first file waits until released
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    const QString row = "models.image.row." + QString::fromStdString(image.id);
    EXPECT_EQ(textOf(page, "models.image.status"), "Download one model");
    EXPECT_FALSE(enabled(page, "models.image.generate"));
    press(page, row);
    ASSERT_TRUE(waitFor([&] { return isShown(page, row + ".progress"); }));
    EXPECT_FALSE(enabled(page, row));
    scrollTo(page, "models.imageStudio");
    shoot(page, "image-model-downloading");

    hub.release();
    ASSERT_TRUE(waitFor([&] { return home.model().images()->isImageModelReady(); }))
        << home.model().localImageGenerationMessage().toStdString();
    harness.settle();
    EXPECT_EQ(textOf(page, "models.image.status"), "Image model ready");
    EXPECT_EQ(textOf(page, row + ".badge.2"), "Active");
    EXPECT_TRUE(enabled(page, "models.image.generate"));
    findNamed(page, "models.image.prompt")->setProperty("text", " \n ");
    harness.settle();
    EXPECT_FALSE(enabled(page, "models.image.generate")) << "a blank prompt makes nothing";
    shoot(page, "image-model-ready");
}

// A slow server: the row tells what has arrived of the whole model, how fast and how long is
// left, as a language model's row does; Cancel stops it and the row offers the download again.
TEST_F(ModelsView, AnImageModelDownloadShowsBytesSpeedAndTimeLeftAndStopsWithItsCancelButton) {
    const auto& image = inference::LocalImageModelDescriptor::recommended();
    constexpr std::size_t kPiece = 64 << 10;
    hub.serveUnder("/stabilityai/stable-diffusion-2-1-base/resolve/main/", modelBytes(16 * kPiece));
    hub.pace(std::chrono::milliseconds(100));
    hub.holdAt(12 * kPiece);  // the first file never completes
    for (const QSize size : {QSize(1180, 780), QSize(1600, 1000)}) {
        QQuickItem* page = showPage(Phase::signedIn, size.width(), size.height());
        ASSERT_NE(page, nullptr);
        const QString row = "models.image.row." + QString::fromStdString(image.id);
        EXPECT_FALSE(isShown(page, row + ".cancel")) << "nothing to stop yet";
        press(page, row);
        const QString detail = row + ".progress.detail";
        ASSERT_TRUE(waitFor([&] {
            const QString shown = isShown(page, detail) ? textOf(page, detail) : QString();
            return shown.contains(" of ") && shown.contains("/s") && shown.contains(" left");
        })) << textOf(page, detail).toStdString();
        EXPECT_TRUE(textOf(page, detail).startsWith(QLocale().formattedDataSize(
            static_cast<qint64>(home.model().images()->imageTransferState(image).receivedBytes), 1, QLocale::DataSizeSIFormat)))
            << textOf(page, detail).toStdString();
        EXPECT_TRUE(textOf(page, row + ".progress.percent").startsWith("Downloading "));
        EXPECT_FALSE(enabled(page, row));
        ASSERT_TRUE(isShown(page, row + ".cancel"));
        EXPECT_EQ(accessibleName(page, row + ".cancel"), "Cancel " + QString::fromStdString(app::shownImageModelName(image)) + " download");
        scrollTo(page, "models.imageStudio");
        shoot(page, QStringLiteral("image-model-download-progress-%1").arg(size.width()));

        press(page, row + ".cancel");
        ASSERT_TRUE(waitFor([&] {
            return home.model().images()->imageTransferState(image).kind == app::ModelTransferState::Kind::cancelled;
        }));
        harness.settle();
        EXPECT_FALSE(isShown(page, row + ".cancel"));
        EXPECT_FALSE(isShown(page, row + ".progress"));
        EXPECT_TRUE(enabled(page, row)) << "the row offers the download again";
        EXPECT_FALSE(home.model().images()->isImageModelReady());
        harness.closeAll();
    }
}

// The tools section's title and subtitle start right after its icon, at both window sizes (and
// no row spreads its items apart, as every saved state checks).
TEST_F(ModelsView, TitlesSitBesideTheirIconsAndNoRowSpreadsItsItems) {
    for (const QSize size : {QSize(1180, 780), QSize(1600, 1000)}) {
        QQuickItem* page = showPage(Phase::signedIn, size.width(), size.height());
        ASSERT_NE(page, nullptr);
        press(page, "models.tools.group.toggle");
        harness.settle();
        QQuickItem* icon = item(page, "models.tools.icon");
        ASSERT_NE(icon, nullptr);
        const double iconRight = icon->mapToScene(QPointF(icon->width(), 0)).x();
        for (const char* text : {"models.tools.title", "models.tools.subtitle"}) {
            QQuickItem* label = item(page, text);
            ASSERT_NE(label, nullptr) << text;
            EXPECT_NEAR(label->mapToScene(QPointF(0, 0)).x() - iconRight, 10, 1) << text << " at " << size.width();
        }
        scrollTo(page, "models.tools");
        shoot(page, QStringLiteral("tools-heading-%1").arg(size.width()));
        harness.closeAll();
    }
}

TEST_F(ModelsView, AFullDiskRefusesTheDownloadAndOffersWaysToMakeRoom) {
    home.environment->storageGB = 1.5;
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    press(page, recommendedAction);
    ASSERT_TRUE(waitFor([&] { return models().localModelStorageBlockValue().has_value(); }));
    harness.settle();
    EXPECT_TRUE(hub.server().requests().empty()) << "nothing was sent";
    EXPECT_TRUE(isShown(page, "models.quickStart.storageBlock"));
    press(page, "models.tools.group.toggle");
    EXPECT_TRUE(isShown(page, "models.storageRecovery"));
    EXPECT_EQ(textOf(page, "models.storageRecovery.title"),
              "Make room for " + QString::fromStdString(recommended.compactDisplayName()));
    EXPECT_TRUE(isShown(page, "models.storageRecovery.openSettings"));
    scrollTo(page, "models.storageRecovery");
    shoot(page, "storage-nearly-full");

    home.environment->storageGB = 100;
    press(page, "models.storageRecovery.refresh");
    ASSERT_TRUE(waitFor([&] { return !models().localModelStorageBlockValue().has_value(); }));
    harness.settle();
    EXPECT_FALSE(isShown(page, "models.storageRecovery"));
}

TEST_F(ModelsView, AWebAppOpensOnlyFromItsConfirmation) {
    QQuickItem* page = showPage(Phase::signedIn);
    ASSERT_NE(page, nullptr);
    press(page, "models.setupDetails.toggle");
    press(page, "local.web.music");
    EXPECT_TRUE(home.openedUrls.empty()) << "the button only asks";
    EXPECT_TRUE(isShown(page->window()->contentItem(), "models.webAppSheet.title"));
    shoot(page, "web-app-sheet");
    press(page->window()->contentItem(), "models.webAppSheet.stay");
    EXPECT_TRUE(home.openedUrls.empty());
    press(page, "local.web.music");
    press(page->window()->contentItem(), "models.webAppSheet.open");
    ASSERT_EQ(home.openedUrls.size(), 1u);
    EXPECT_EQ(home.openedUrls.front(), "https://music.velmora.app/");
}

}  // namespace
}  // namespace velmora::ui::test
