#include <QElapsedTimer>
#include <atomic>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/images/images_facet.h"
#include "images/random_model_writer.h"
#include "../models/models_test_fixture.h"

namespace velmora::app::test {
namespace {

namespace fs = std::filesystem;
using inference::LocalImageModelDescriptor;

const auto& kSD15 = LocalImageModelDescriptor::coreMLSD15();
constexpr std::string_view kPrefix = "/stable-diffusion-v1-5/stable-diffusion-v1-5/resolve/main/";

// Serves a tiny random-weight SD 1.x folder as the hub publishes the real one.
struct TinyHub {
    velmora::test::TempFolder folder;
    // When set, the UNet's weights come at 32 bytes a second.
    bool slowWeights = false;
    mutable std::atomic<bool> slowStarted{false};
    TinyHub() { images::writeRandomModel(folder / "model", images::RandomModelSpec::tiny(false)); }
    velmora::test::Reply operator()(const velmora::test::RecordedRequest& request) const {
        if (request.target.rfind(kPrefix, 0) != 0) return velmora::test::Reply(404, "not found");
        std::string file = request.target.substr(kPrefix.size());
        if (const auto at = file.find(".fp16"); at != std::string::npos) file.erase(at, 5);
        if (file == "tokenizer/special_tokens_map.json") return velmora::test::Reply(200, "{}");
        std::ifstream in(folder / "model" / file, std::ios::binary);
        if (!in) return velmora::test::Reply(404, "not found");
        std::ostringstream bytes;
        bytes << in.rdbuf();
        velmora::test::Reply reply(200, bytes.str());
        reply.contentType = "application/octet-stream";
        if (slowWeights && file.starts_with("unet/diffusion")) {
            slowStarted = true;
            reply.stream = velmora::test::slowStream(bytes.str(), 32);
        }
        return reply;
    }
};

struct ImageDownloadHome : ModelsHome {
    std::shared_ptr<TinyHub> tiny = std::make_shared<TinyHub>();
    void open() {
        ModelsHome::open([tiny = tiny](const auto& request) { return (*tiny)(request); });
        auto environment = home.environment;
        services().localImageDownloadService->files().setAvailableStorageProbe(
            [environment](const fs::path&) { return environment->storageGB; });
    }
    ImagesFacet& images() const { return *model().images(); }
};

TEST(ImageModelDownload, StorageGuardNeedsDownloadPlusInstallPlusOneGigabyte) {
    ImageDownloadHome home;
    home.open();
    const double required = kSD15.estimatedDownloadGB + kSD15.estimatedStorageGB + 1.0;  // 6.0
    home.home.environment->storageGB = required - 0.1;
    runTask(home.images().downloadLocalImageModel(kSD15));
    const auto state = home.images().imageTransferState(kSD15);
    EXPECT_EQ(state.kind, ModelTransferState::Kind::failed);
    EXPECT_EQ(state.message, "Need about 6.0 GB; this computer has 5.9 GB free.");
    EXPECT_EQ(home.model().localImageGenerationMessage(),
              "Need about 6.0 GB; this computer has 5.9 GB free. Free up storage, then try the image model download again.");
    EXPECT_TRUE(home.hub->requestsTo("/").empty());

    // Exactly enough starts the download, which installs the model and makes it the active one.
    home.home.environment->storageGB = required;
    std::vector<double> fractions;
    QObject::connect(&home.model(), &AppModel::imageModelTransferStatesChanged, &home.model(), [&] {
        const auto entry = home.model().imageModelTransferStates().value(QString::fromStdString(kSD15.id)).toMap();
        if (entry.value("state") == "downloading") fractions.push_back(entry.value("progress").toDouble());
    });
    auto task = home.images().downloadLocalImageModel(kSD15);
    // Asking again while it runs changes nothing.
    runTask(home.images().downloadLocalImageModel(kSD15));
    runTask(std::move(task));
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.front(), 0.01);
    EXPECT_EQ(home.images().imageTransferState(kSD15).kind, ModelTransferState::Kind::idle);
    EXPECT_EQ(home.model().localImageGenerationMessage(), "SD 1.5 is ready. Ask Tolva to generate an image.");
    EXPECT_TRUE(home.images().localImageModelStatusValue().isReady());
    EXPECT_EQ(home.images().localImageModelStatusValue().descriptor, kSD15);
    EXPECT_EQ(home.hub->requestsTo(std::string(kPrefix)).size(),
              images::LocalImageModelDownloadService::publishedFiles(kSD15).size());
}

TEST(ImageModelDownload, HubFailureIsPublishedAndARetryStartsAgain) {
    ImageDownloadHome home;
    home.open();
    const auto& sd21 = LocalImageModelDescriptor::recommended();  // not served by the tiny hub
    runTask(home.images().downloadLocalImageModel(sd21));
    const auto state = home.images().imageTransferState(sd21);
    EXPECT_EQ(state.kind, ModelTransferState::Kind::failed);
    EXPECT_EQ(state.message, "The image model download failed with HTTP 404.");
    EXPECT_EQ(home.model().localImageGenerationMessage(), "The image model download failed with HTTP 404.");
    EXPECT_FALSE(home.images().localImageModelStatusValue().isReady());

    auto again = home.images().downloadLocalImageModel(sd21);
    EXPECT_EQ(home.images().imageTransferState(sd21), ModelTransferState::downloading(0.01));
    runTask(std::move(again));
    EXPECT_EQ(home.images().imageTransferState(sd21).kind, ModelTransferState::Kind::failed);
}

TEST(ImageModelDownload, ACancelStopsASlowDownloadWithinASecondAndLeavesNothing) {
    ImageDownloadHome home;
    home.tiny->slowWeights = true;
    home.open();
    auto task = home.images().downloadLocalImageModel(kSD15);
    while (!home.tiny->slowStarted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(home.images().imageTransferState(kSD15).kind, ModelTransferState::Kind::downloading);

    home.images().cancelImageModelDownload(QString::fromStdString(kSD15.id));
    EXPECT_EQ(home.images().imageTransferState(kSD15).kind, ModelTransferState::Kind::cancelling);
    bool ended = false;
    QCoro::connect(std::move(task), &home.model(), [&] { ended = true; });
    QElapsedTimer waited;
    waited.start();
    while (!ended && waited.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(ended) << "the cancel took effect within a second";
    EXPECT_EQ(home.images().imageTransferState(kSD15).kind, ModelTransferState::Kind::cancelled);
    EXPECT_FALSE(home.images().localImageModelStatusValue().isReady());
    std::size_t leftovers = 0;
    const auto root = home.services().localImageDownloadService->downloadsRoot();
    for (const auto& entry : fs::recursive_directory_iterator(root)) leftovers += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(leftovers, 0u) << "the files fetched so far are removed";
}

}  // namespace
}  // namespace velmora::app::test
