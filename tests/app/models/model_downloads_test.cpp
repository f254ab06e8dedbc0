// Downloads through the controller against a local hub: the free-space guard, refusals,
// gated access, cancellation, install and deletion.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "models_test_fixture.h"

#include "app/chat/chat_facet.h"
#include "app/worker.h"
#include "images/local_image_library_store.h"
#include "images/local_image_model_store.h"
#include "inference/allocated_size.h"
#include "inference/catalog_gguf_builds.h"
#include "storage/protected_local_data_store.h"
#include "test_support/temp_folder.h"

namespace velmora::app::test {
namespace {

using velmora::test::RecordedRequest;
using velmora::test::Reply;

const std::string kFile = fileBytes(300'000);
std::atomic<bool> projectorPublished{true};

Reply route(const RecordedRequest& request) {
    const auto& t = request.target;
    Reply file(200, kFile);
    file.contentType = "application/octet-stream";
    if (t.starts_with("/o/public/") || t.starts_with("/o/other/")) return file;
    if (t.starts_with("/o/gated/")) {
        if (request.header("authorization") != "Bearer hf_goodTokenValue12345") return Reply(401, "{}");
        return file;
    }
    if (t.starts_with("/o/waiting/")) return Reply(403, "{}");
    // Catalog builds, and Gemma 4 E2B's projector while the hub publishes it.
    if (t.starts_with("/google/") || (projectorPublished && t.starts_with("/ggml-org/gemma-4-E2B-it-GGUF/"))) return file;
    return Reply(404, "{}");
}

QString transferName(const ModelsFacet& models, const inference::LocalModelDescriptor& d) {
    switch (models.transferState(d).kind) {
        case ModelTransferState::Kind::downloading: return "downloading";
        case ModelTransferState::Kind::failed: return "failed";
        case ModelTransferState::Kind::idle: return "idle";
        case ModelTransferState::Kind::cancelling: return "cancelling";
        case ModelTransferState::Kind::cancelled: return "cancelled";
    }
    return {};
}

class ModelDownloads : public ::testing::Test {
protected:
    ModelDownloads() { h.open(route); }
    bool downloadsFolderEmpty() const {
        const auto root = h.services().modelDownloadService->downloadsRoot();
        if (!std::filesystem::exists(root)) return true;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) return false;
        }
        return true;
    }
    ModelsHome h;
};

TEST_F(ModelDownloads, ADownloadThatDoesNotFitIsRefusedBeforeItStartsAndALaterOneClearsTheBlock) {
    auto& models = h.models();
    const auto d = hubModel(h, "public", 4.0);
    h.home.environment->storageGB = 5.9;
    runTask(models.downloadLocalModel(d));
    EXPECT_EQ(transferName(models, d), "failed");
    EXPECT_EQ(models.transferState(d).message, "Need 6.0 GB; this computer has 5.9 GB free.");
    EXPECT_EQ(h.model().errorMessage().toStdString(),
              "Need 6.0 GB; this computer has 5.9 GB free. Open your desktop's disk usage tool to free up about 0.1 GB.");
    ASSERT_TRUE(models.localModelStorageBlockValue());
    EXPECT_EQ(models.localModelStorageBlockValue()->descriptor.id, d.id);
    EXPECT_TRUE(h.hub->requestsTo("/o/").empty()) << "nothing was sent";

    // More space now: the refresh keeps the block while short and drops it once it fits.
    h.home.environment->storageGB = 5.95;
    models.refreshLocalStorageReport();
    ASSERT_TRUE(models.localModelStorageBlockValue());
    EXPECT_DOUBLE_EQ(models.localModelStorageBlockValue()->availableStorageGB, 5.95);

    h.home.environment->storageGB = 100;
    std::vector<double> progress;
    ModelTransferState last;
    QObject::connect(&h.model(), &AppModel::modelTransferStatesChanged, [&] {
        if (models.transferState(d).kind == ModelTransferState::Kind::downloading) {
            progress.push_back(models.transferState(d).progress);
            last = models.transferState(d);
        }
    });
    runTask(models.downloadLocalModel(d, true));
    EXPECT_EQ(transferName(models, d), "idle");
    EXPECT_FALSE(models.localModelStorageBlockValue());
    EXPECT_TRUE(h.model().localModelStorageBlock().isNull());
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.front(), 0.01);
    // The end is always published, in bytes as well as a fraction.
    EXPECT_DOUBLE_EQ(last.progress, 1.0);
    EXPECT_GT(last.totalBytes, 0u);
    EXPECT_EQ(last.receivedBytes, last.totalBytes);
    EXPECT_TRUE(h.model().errorMessage().isNull());
    EXPECT_EQ(models.accessState(d), ModelAccessState::notRequired);
    EXPECT_EQ(h.model().modelAccessStates().value("test-public").toMap().value("state").toString(), "approved");
    // Installed, and active because nothing else was ready; nothing left in the temporary folder.
    EXPECT_TRUE(h.services().localModelStore->installedModelURL(d));
    EXPECT_EQ(models.activeLocalModelDescriptor().id, d.id);
    EXPECT_TRUE(downloadsFolderEmpty());
}

TEST_F(ModelDownloads, RefusalsNeverReachTheHub) {
    auto& models = h.models();
    auto external = hubModel(h, "public");
    external.id = "external";
    external.runtimeSupport = inference::LocalModelRuntimeSupport::externalDesktopRuntime("Runs elsewhere.", "Use the desktop app.");
    runTask(models.downloadLocalModel(external));
    EXPECT_EQ(h.model().errorMessage().toStdString(), "Runs elsewhere. Use the desktop app.");
    EXPECT_EQ(transferName(models, external), "idle");

    auto gated = hubModel(h, "gated");
    gated.downloadAccess = inference::LocalModelDownloadAccess::gatedHuggingFace;
    runTask(models.downloadLocalModel(gated));
    EXPECT_EQ(h.model().errorMessage().toStdString(),
              "Tiny gated is gated by Hugging Face. For no account, use Qwen3, Qwen2.5, or Gemma 4 E2B. For this official "
              "Gemma path, create or sign into Hugging Face, approve the model, then paste a read token.");
    EXPECT_EQ(models.accessState(gated), ModelAccessState::needsToken);
    EXPECT_TRUE(h.hub->requests().empty());

    auto noAddress = hubModel(h, "public");
    noAddress.id = "no-address";
    noAddress.downloadURL.reset();
    runTask(models.downloadLocalModel(noAddress));
    EXPECT_EQ(models.transferState(noAddress).message, "This model does not currently support direct download from inside the app.");
    EXPECT_EQ(h.model().errorMessage().toStdString(), models.transferState(noAddress).message);
}

TEST_F(ModelDownloads, GatedModelsAreCheckedWithTheStoredTokenFirst) {
    auto& models = h.models();
    h.storeHubToken("hf_goodTokenValue12345");
    auto gated = hubModel(h, "gated");
    gated.downloadAccess = inference::LocalModelDownloadAccess::gatedHuggingFace;
    runTask(models.downloadLocalModel(gated));
    EXPECT_EQ(transferName(models, gated), "idle") << models.transferState(gated).message;
    EXPECT_EQ(models.accessState(gated), ModelAccessState::approved);
    for (const auto& r : h.hub->requestsTo("/o/gated/")) EXPECT_EQ(r.header("authorization"), "Bearer hf_goodTokenValue12345");

    // A repository that still waits for approval ends failed with the access note.
    auto waiting = hubModel(h, "waiting");
    waiting.downloadAccess = inference::LocalModelDownloadAccess::gatedHuggingFace;
    runTask(models.downloadLocalModel(waiting));
    EXPECT_EQ(models.accessState(waiting), ModelAccessState::gated);
    EXPECT_EQ(models.transferState(waiting).message,
              "Token saved, but this repo still needs browser approval on Hugging Face.");
    EXPECT_EQ(h.model().errorMessage().toStdString(), models.transferState(waiting).message);
    EXPECT_FALSE(h.services().localModelStore->installedModelURL(waiting));
}

TEST_F(ModelDownloads, ATokenGoneFromTheKeychainClearsTheFlagAndTheDownloadFailsWithoutIt) {
    auto& models = h.models();
    h.model().setHasHuggingFaceAccessToken(true);  // the flag says yes, the keychain holds nothing
    auto gated = hubModel(h, "gated");
    gated.downloadAccess = inference::LocalModelDownloadAccess::gatedHuggingFace;
    runTask(models.downloadLocalModel(gated));
    EXPECT_FALSE(h.model().hasHuggingFaceAccessToken());
    EXPECT_EQ(transferName(models, gated), "failed");
    EXPECT_EQ(models.transferState(gated).message, "This model needs a Hugging Face access token before it can download in-app.");
    EXPECT_TRUE(downloadsFolderEmpty());
}

TEST_F(ModelDownloads, ASecondStartIsIgnoredAndCancellingLeavesNothingBehind) {
    auto& models = h.models();
    const auto d = hubModel(h, "public");
    auto first = models.downloadLocalModel(d);
    runTask(models.downloadLocalModel(d));  // returns at once: one task per model
    models.cancelLocalModelDownload(d);
    EXPECT_EQ(transferName(models, d), "cancelling");
    runTask(std::move(first));
    EXPECT_EQ(transferName(models, d), "cancelled");
    EXPECT_FALSE(h.services().localModelStore->installedModelURL(d));
    EXPECT_TRUE(downloadsFolderEmpty());
    EXPECT_EQ(models.managedModelDownloads().size(), 1u) << "a cancelled download stays listed";

    // A retry downloads it.
    runTask(models.retryLocalModelDownload(d));
    EXPECT_EQ(transferName(models, d), "idle");
    EXPECT_TRUE(models.managedModelDownloads().empty());
}

TEST_F(ModelDownloads, AFinishedDownloadDoesNotReplaceAReadyModelAndDeletingTheActiveOneFallsBack) {
    ModelsHome ready;
    ready.open(route, true);
    auto& models = ready.models();
    const auto first = hubModel(ready, "public");
    const auto second = hubModel(ready, "other");
    runTask(models.downloadLocalModel(first, true));
    ASSERT_EQ(models.activeLocalModelDescriptor().id, first.id);
    ASSERT_EQ(ready.model().localModelStatus().value("kind").toString(), "ready");
    runTask(models.downloadLocalModel(second, true));
    EXPECT_TRUE(ready.services().localModelStore->installedModelURL(second));
    EXPECT_EQ(models.activeLocalModelDescriptor().id, first.id) << "a ready model stays active";

    models.deleteLocalModel(first);
    EXPECT_FALSE(ready.services().localModelStore->installedModelURL(first));
    EXPECT_EQ(models.activeLocalModelDescriptor().id, second.id);
    EXPECT_EQ(ready.model().localModelStatus().value("modelID").toString().toStdString(), second.id);

    // Deleting what is not installed changes nothing.
    ready.model().setErrorMessage("kept");
    models.deleteLocalModel(first);
    EXPECT_EQ(ready.model().errorMessage(), "kept");
}

// The setting that makes the first model the active one cannot be written: the download is not
// lost, the model stays installed and the failure is said.
TEST_F(ModelDownloads, AnUnwritableSettingLeavesTheDownloadedModelInstalledAndSaysSo) {
    ModelsHome ready;
    ready.open(route, true);
    auto& models = ready.models();
    const auto first = hubModel(ready, "public");
    // Read as before, but this thread may no longer write beside it.
    const auto folder = ready.services().defaults->file().parent_path();
    ready.services().defaults->set("written-before", true);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const velmora::test::WithoutPermissionOverride asAUser;
    runTask(models.downloadLocalModel(first));
    EXPECT_TRUE(ready.services().localModelStore->installedModelURL(first));
    EXPECT_EQ(transferName(models, first), "idle");
    EXPECT_EQ(ready.model().errorMessage().toStdString(),
              first.displayName + " is installed, but could not be made the active model. The setting could not be "
                                  "saved. Check that your preferences folder can be written and try again.");
}

TEST_F(ModelDownloads, AnImageCapableModelFetchesItsProjectorIntoItsFolder) {
    auto& models = h.models();
    auto& store = *h.services().localModelStore;
    h.home.environment->storageGB = 100;
    const auto e2b = inference::LocalModelDescriptor::gemma4E2B();

    // Without its projector a model is still installed and chats, but reads no pictures, and
    // the user is told why.
    projectorPublished = false;
    runTask(models.downloadLocalModel(e2b));
    projectorPublished = true;
    EXPECT_EQ(transferName(models, e2b), "idle");
    EXPECT_TRUE(store.installedModelURL(e2b));
    EXPECT_FALSE(store.isVisionReady(e2b));
    EXPECT_TRUE(h.model().errorMessage().startsWith("Gemma 4 E2B is installed, but its image reader could not be downloaded: "))
        << h.model().errorMessage().toStdString();
    EXPECT_TRUE(downloadsFolderEmpty());
    models.deleteLocalModel(e2b);

    runTask(models.downloadLocalModel(e2b));
    EXPECT_EQ(transferName(models, e2b), "idle");
    EXPECT_TRUE(h.model().errorMessage().isEmpty()) << h.model().errorMessage().toStdString();
    const auto projector = store.installedProjectorURL(e2b);
    ASSERT_TRUE(projector);
    EXPECT_EQ(projector->parent_path(), store.installedModelURL(e2b)->parent_path());
    EXPECT_EQ(projector->filename(), inference::catalogProjectorFile(e2b.id)->fileName);
    EXPECT_TRUE(store.isVisionReady(e2b));
    EXPECT_TRUE(downloadsFolderEmpty());

    // A text-only model fetches nothing more.
    const auto before = h.hub->requestsTo("/ggml-org/").size();
    runTask(models.downloadLocalModel(hubModel(h, "public")));
    EXPECT_EQ(h.hub->requestsTo("/ggml-org/").size(), before);
}

TEST_F(ModelDownloads, TheStorageReportCountsModelsSessionsAndTemporaryDownloads) {
    auto& models = h.models();
    h.install(inference::LocalModelDescriptor::qwen3_0_6B(), 200'000);
    h.install(inference::LocalModelDescriptor::gemma31B(), 100'000);
    h.services().defaults->set(inference::LocalModelStore::activeModelIDKey(), inference::LocalModelDescriptor::gemma31B().id);
    const auto partial = h.services().modelDownloadService->downloadsRoot() / "left" / "part.gguf";
    std::filesystem::create_directories(partial.parent_path());
    std::ofstream(partial, std::ios::binary) << std::string(50'000, 'p');
    // A killed image download leaves its files in the image downloads' own folder.
    const auto imagePartial = h.services().localImageDownloadService->downloadsRoot() / "files" / "left" / "unet.part";
    std::filesystem::create_directories(imagePartial.parent_path());
    std::ofstream(imagePartial, std::ios::binary) << std::string(30'000, 'i');

    models.refreshLocalStorageReport();
    models.refreshLocalStorageReport();  // the first count is superseded
    EXPECT_TRUE(h.model().isRefreshingLocalStorageReport());
    ASSERT_TRUE(waitUntil([&] { return !h.model().isRefreshingLocalStorageReport(); }));
    const auto& report = models.localStorageReportValue();
    ASSERT_EQ(report.modelItems.size(), 2u);
    EXPECT_EQ(report.modelItems[0].descriptor.id, inference::LocalModelDescriptor::gemma31B().id) << "the active one first";
    EXPECT_TRUE(report.modelItems[0].isActive);
    EXPECT_GE(report.modelItems[1].bytes, 200'000);
    EXPECT_GE(report.temporaryDownloadsBytes, 80'000);

    // Clearing the temporary downloads empties that figure.
    models.clearTemporaryModelDownloads();
    ASSERT_TRUE(waitUntil([&] { return !h.model().isRefreshingLocalStorageReport(); }));
    EXPECT_EQ(models.localStorageReportValue().temporaryDownloadsBytes, 0);

    // A cancelled count publishes nothing and the flag drops at once.
    const auto before = h.model().localStorageReport();
    models.refreshLocalStorageReport();
    models.cancelLocalStorageRefresh();
    EXPECT_FALSE(h.model().isRefreshingLocalStorageReport());
    EXPECT_EQ(h.model().localStorageReport(), before);
}

// The image models and the generated pictures take gigabytes: both folders count in the local
// data, the owner's pictures once although the library's estimate covers them too, and without
// an owner key the figure is still what those folders hold.
TEST_F(ModelDownloads, TheStorageReportCountsTheImageFoldersOnceWithOrWithoutAnOwner) {
    auto& models = h.models();
    const auto count = [&] {
        models.refreshLocalStorageReport();
        EXPECT_TRUE(waitUntil([&] { return !h.model().isRefreshingLocalStorageReport(); }));
        return models.localStorageReportValue().localDataBytes;
    };
    const auto before = count();
    const auto owners = h.model().workspace()->sessionOwnerKeys();
    ASSERT_FALSE(owners.empty());
    const auto imageModels = h.services().localImageModelStore->imageModelsDirectory();
    const auto output = h.services().localImageLibraryStore->outputDirectory();
    const auto write = [](const std::filesystem::path& file, std::size_t bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
    };
    const auto folders = [&] { return inference::tolvaAllocatedSize(imageModels) + inference::tolvaAllocatedSize(output); };
    const auto empty = folders();
    write(imageModels / "sd-2-1" / "unet" / "model.safetensors", 300'000);
    write(output / "Pixels" / storage::ProtectedLocalDataStore::ownerComponent(owners.front()) / "image-a.tolvaprotected", 100'000);
    const auto added = folders() - empty;
    ASSERT_GE(added, 400'000);
    EXPECT_EQ(count() - before, added);

    // As after signing out with the private workspace not yet reopened: no owner key is known.
    h.model().workspace()->clearSignedInState();
    QCoro::waitFor(h.model().workspace()->loadLocalOnlyWorkspace(false));
    ASSERT_TRUE(h.model().workspace()->sessionOwnerKeys().empty());
    EXPECT_EQ(count(), folders());
    EXPECT_EQ(models.localStorageReportValue().localSessionsBytes, 0);
}

}  // namespace
}  // namespace velmora::app::test

namespace velmora::app::test {
namespace {

// Downloads whose file the hub holds back until released (or for ten seconds at most).
struct HeldHub {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int waiting = 0;

    Reply route(const RecordedRequest& request) {
        if (!request.target.starts_with("/o/held-")) return Reply(404, "{}");
        std::unique_lock lock(mutex);
        ++waiting;
        released.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
        --waiting;
        Reply file(200, fileBytes(1000));
        file.contentType = "application/octet-stream";
        return file;
    }
    int held() {
        const std::lock_guard lock(mutex);
        return waiting;
    }
    void release() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
};

// Each download holds a thread for its whole run. On a two-core machine two of them must still
// leave the workers to short work: a chat turn asked meanwhile runs to its end.
TEST(LongWork, AChatTurnRunsToItsEndWhileTwoDownloadsHoldTheirThreads) {
    auto* pool = workerPool();
    pool->waitForDone();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(2);
    auto hub = std::make_shared<HeldHub>();
    ModelsHome h;
    h.install(inference::LocalModelDescriptor::gemma3270M());
    h.home.defaults->set(inference::LocalModelStore::activeModelIDKey(), inference::LocalModelDescriptor::gemma3270M().id);
    h.open([hub](const RecordedRequest& request) { return hub->route(request); }, /*runtimeAvailable=*/true);
    ASSERT_TRUE(h.model().chat()->canSendMessages()) << h.model().chat()->disabledSendMessage().toStdString();

    const auto first = hubModel(h, "held-a"), second = hubModel(h, "held-b");
    auto a = h.models().downloadLocalModel(first);
    auto b = h.models().downloadLocalModel(second);
    ASSERT_TRUE(waitUntil([&] { return hub->held() == 2; }, 10'000)) << "the downloads did not start";

    h.model().setDraft("What should I cook tonight?");
    auto turn = h.model().chat()->sendCurrentDraft();
    // The stub service fails the reply: the turn ends with the recovery card, its question saved.
    const bool ended = waitUntil([&] { return turn.isReady() && !h.model().isSendingMessage(); }, 8'000);
    EXPECT_TRUE(ended) << "the turn waited behind the downloads";
    EXPECT_EQ(hub->held(), 2) << "the turn ended only once the downloads let go of their threads";
    EXPECT_FALSE(h.model().localRecoveryState().isNull());

    hub->release();
    runTask(std::move(a));
    runTask(std::move(b));
    runTask(std::move(turn));
    EXPECT_TRUE(h.services().localModelStore->installedModelURL(first));
    EXPECT_TRUE(h.services().localModelStore->installedModelURL(second));
    runTask(h.model().chat()->settleSessionSaves());
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
}

}  // namespace
}  // namespace velmora::app::test
