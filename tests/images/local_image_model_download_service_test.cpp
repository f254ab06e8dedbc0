#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "images/local_image_generation_service.h"
#include "images/local_image_model_download_service.h"
#include "images/local_image_model_store.h"
#include "images/model_folder_layout.h"
#include "platform/user_defaults.h"
#include "test_support/local_https_server.h"
#include "tiny_models.h"

namespace velmora::images {
namespace {
namespace fs = std::filesystem;

const auto& kSD15 = inference::LocalImageModelDescriptor::coreMLSD15();
constexpr std::string_view kPrefix = "/stable-diffusion-v1-5/stable-diffusion-v1-5/resolve/main/";

std::string read(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Serves the tiny SD 1.x model as the hub would publish it; fp16 names map to its weight files.
test::Reply serveTinyModel(const test::RecordedRequest& request) {
    if (request.target.rfind(kPrefix, 0) != 0) return test::Reply(404, "not found");
    std::string file = request.target.substr(kPrefix.size());
    if (const auto at = file.find(".fp16"); at != std::string::npos) file.erase(at, 5);
    const fs::path path = testing::TinyModels::shared().first / file;
    if (file == "tokenizer/special_tokens_map.json") return test::Reply(200, R"({"pad_token":"<|endoftext|>"})");
    if (!fs::exists(path)) return test::Reply(404, "not found");
    test::Reply reply(200, read(path));
    reply.contentType = "application/octet-stream";
    return reply;
}

models::ModelHubSettings hubAt(const test::LocalHTTPSServer& server) {
    models::ModelHubSettings settings;
    settings.hubBaseURL = server.baseURL();
    settings.fileHosts = {"localhost"};
    settings.certificateAuthorityFile = test::TestCertificate::shared().certificateFile;
    return settings;
}

TEST(LocalImageModelDownloadService, FetchesEveryFileInstallsAndGenerates) {
    test::LocalHTTPSServer server(serveTinyModel);
    test::TempFolder temp;
    LocalImageModelDownloadService service(hubAt(server), temp / "downloads");
    service.files().setAvailableStorageProbe([](const fs::path&) { return 1000.0; });
    std::vector<models::DownloadProgress> reports;
    const fs::path folder = service.download(kSD15, [&](const models::DownloadProgress& p) { reports.push_back(p); });
    EXPECT_EQ(folder.filename(), kSD15.packageFolderName);
    EXPECT_TRUE(LocalImageModelStore::containsPipelineResources(folder));
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(),
                               [](const auto& a, const auto& b) { return a.receivedBytes < b.receivedBytes; }));
    EXPECT_EQ(reports.back().receivedBytes, reports.back().totalBytes) << "the last report is of the whole model";
    std::uintmax_t onDisk = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) onDisk += entry.file_size();
    }
    EXPECT_EQ(reports.back().totalBytes, onDisk);
    EXPECT_EQ(server.requestsTo(std::string(kPrefix)).size(), LocalImageModelDownloadService::publishedFiles(kSD15).size());

    platform::UserDefaults defaults(temp / "defaults.json");
    LocalImageModelStore store(defaults, temp / "support");
    const auto installed = store.installDownloadedModelPackage(folder, kSD15);
    ASSERT_TRUE(store.status(kSD15).isReady());
    LocalImageGenerationService generator;
    const auto result = generator.generate(kSD15, installed, {"a cat", "", 2, 7.0f, 9}, {});
    EXPECT_FALSE(result.pngData.empty());
}

TEST(LocalImageModelDownloadService, HTTPFailureLeavesNothingBehind) {
    test::LocalHTTPSServer server([](const test::RecordedRequest& request) {
        if (request.target.find("unet/config.json") != std::string::npos) return test::Reply(404, "gone");
        return serveTinyModel(request);
    });
    test::TempFolder temp;
    LocalImageModelDownloadService service(hubAt(server), temp / "downloads");
    service.files().setAvailableStorageProbe([](const fs::path&) { return 1000.0; });
    try {
        service.download(kSD15, {});
        ADD_FAILURE();
    } catch (const LocalImageModelDownloadError& error) {
        EXPECT_EQ(error.status(), 404);
        EXPECT_STREQ(error.what(), "The image model download failed with HTTP 404.");
    }
    std::size_t leftovers = 0;
    for (const auto& entry : fs::recursive_directory_iterator(temp / "downloads"))
        leftovers += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(leftovers, 0u);
}

std::size_t leftoverFiles(const fs::path& root) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) count += entry.is_regular_file() ? 1 : 0;
    return count;
}

TEST(LocalImageModelDownloadService, AnErrorPageInPlaceOfAFileThePipelineOpensIsRefused) {
    for (const std::string broken : {"unet/config.json", "tokenizer/merges.txt", "vae/diffusion_pytorch_model"}) {
        SCOPED_TRACE(broken);
        test::LocalHTTPSServer server([broken](const test::RecordedRequest& request) {
            if (request.target.find(broken) == std::string::npos) return serveTinyModel(request);
            test::Reply page(200, "<!DOCTYPE html><html><body>Mirror busy, try later</body></html>");
            page.contentType = "text/html";
            return page;
        });
        test::TempFolder temp;
        LocalImageModelDownloadService service(hubAt(server), temp / "downloads");
        service.files().setAvailableStorageProbe([](const fs::path&) { return 1000.0; });
        try {
            service.download(kSD15, {});
            ADD_FAILURE() << "an HTML page was taken for a model file";
        } catch (const LocalImageModelInstallError& error) {
            EXPECT_EQ(error.kind(), LocalImageModelInstallError::Kind::missingCoreMLResources);
            EXPECT_STREQ(error.what(), "The image model package did not contain the model files Velmora Local needs.");
        }
        EXPECT_EQ(leftoverFiles(temp / "downloads"), 0u);
    }
}

TEST(LocalImageModelDownloadService, AStopEndsASlowTransferAtOnceAndLeavesNothing) {
    std::atomic<bool> trickling{false};
    test::LocalHTTPSServer server([&](const test::RecordedRequest& request) {
        if (request.target.find("model_index.json") == std::string::npos) return serveTinyModel(request);
        trickling = true;
        test::Reply reply(200);
        reply.stream = test::slowStream(read(testing::TinyModels::shared().first / "model_index.json"), 32);
        return reply;
    });
    test::TempFolder temp;
    LocalImageModelDownloadService service(hubAt(server), temp / "downloads");
    service.files().setAvailableStorageProbe([](const fs::path&) { return 1000.0; });
    std::stop_source stop;
    auto download = std::async(std::launch::async, [&] { service.download(kSD15, {}, stop.get_token()); });
    while (!trickling) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
    ASSERT_EQ(download.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "the stop took effect within a second";
    EXPECT_THROW(download.get(), models::ModelWorkCancelled);
    EXPECT_EQ(leftoverFiles(temp / "downloads"), 0u);
}

TEST(LocalImageModelDownloadService, EveryCatalogModelHasASource) {
    LocalImageModelDownloadService service;
    for (const auto& descriptor : inference::LocalImageModelDescriptor::catalog())
        EXPECT_EQ(service.fileURL(descriptor, "model_index.json").rfind("https://huggingface.co/", 0), 0u) << descriptor.id;
    EXPECT_EQ(service.fileURL(kSD15, "unet/config.json"),
              "https://huggingface.co/stable-diffusion-v1-5/stable-diffusion-v1-5/resolve/main/unet/config.json");
}

}  // namespace
}  // namespace velmora::images
