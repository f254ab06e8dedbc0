// Servers that answer a model download as no honest hub would: without end, with an error page,
// a trickle, or a redirect to another port of the hub's own host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "hub_test_server.h"
#include "models/model_download_service.h"
#include "test_support/temp_folder.h"

namespace velmora::models {
namespace {
namespace fs = std::filesystem;
using test::LocalHTTPSServer;
using test::RecordedRequest;
using test::Reply;
using testing::descriptorAt;

constexpr double kMiB = 1.0 / 1024.0;  // in GB

Reply endless(const RecordedRequest&) {
    Reply reply(200);
    reply.contentType = "application/octet-stream";
    reply.stream = test::endlessStream(testing::fileBytes(64 << 10));
    return reply;
}

class HostileHub : public ::testing::Test {
protected:
    ModelDownloadService service(const LocalHTTPSServer& server, double freeGB = 1000.0,
                                 std::chrono::seconds idle = std::chrono::seconds(20)) const {
        auto settings = testing::localHub(server);
        settings.idleTimeout = idle;
        // Only a bound of its own: an unfixed download would otherwise run for hours.
        settings.downloadTimeout = std::chrono::seconds(60);
        ModelDownloadService made(std::move(settings), root());
        made.setAvailableStorageProbe([freeGB](const fs::path&) { return freeGB; });
        return made;
    }
    fs::path root() const { return folder_ / "Downloads"; }
    std::uintmax_t bytesOnDisk() const {
        std::uintmax_t total = 0;
        std::error_code error;
        for (fs::recursive_directory_iterator it(root(), error), end; !error && it != end; it.increment(error)) {
            // A file removed while it is read reports an error size: it counts for nothing.
            std::error_code sizeError;
            if (!it->is_regular_file(sizeError)) continue;
            const std::uintmax_t size = it->file_size(sizeError);
            if (!sizeError) total += size;
        }
        return total;
    }
    // Runs the download while the bytes under the root are watched, keeping the most seen.
    template <class Download>
    void watchingDisk(std::uintmax_t& most, Download download) {
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done) {
                most = std::max(most, bytesOnDisk());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        struct Join {
            std::atomic<bool>& done;
            std::thread& watcher;
            ~Join() {
                done = true;
                watcher.join();
            }
        } join{done, watcher};
        download();
    }

    test::TempFolder folder_;
};

TEST_F(HostileHub, AFileThatNeverEndsStopsPastItsStatedSizeAndLeavesNothing) {
    LocalHTTPSServer server(endless);
    auto d = descriptorAt(server.baseURL() + "/o/r/resolve/main/tiny.gguf");
    d.estimatedStorageGB = 2 * kMiB;
    const auto svc = service(server);
    std::uintmax_t most = 0;
    try {
        watchingDisk(most, [&] { svc.download(d, std::nullopt, {}); });
        ADD_FAILURE() << "an endless file was installed";
    } catch (const ModelDownloadError& error) {
        EXPECT_EQ(error.kind(), ModelDownloadError::Kind::oversizedFile) << error.what();
        EXPECT_STREQ(error.what(), ModelDownloadError::oversizedFile().what());
    }
    EXPECT_LE(most, static_cast<std::uintmax_t>(2.2 * 1048576 + 16 * 1048576)) << "the stated size plus its margin";
    EXPECT_EQ(bytesOnDisk(), 0u) << "the partial file is removed";
}

TEST_F(HostileHub, AFileOfUnknownSizeStopsBeforeItEatsIntoTheReservedSpace) {
    LocalHTTPSServer server(endless);
    auto d = descriptorAt(server.baseURL() + "/o/r/resolve/main/tiny.gguf");
    d.estimatedStorageGB = 0;  // nothing stated: the free space bounds it
    const auto svc = service(server, LocalModelStorageBlock::kReserveGB + 3 * kMiB);
    std::uintmax_t most = 0;
    try {
        watchingDisk(most, [&] { svc.download(d, std::nullopt, {}); });
        ADD_FAILURE() << "an endless file was installed";
    } catch (const ModelStorageShortage& shortage) {
        EXPECT_STREQ(shortage.what(), shortage.block().alertMessage().c_str());
        EXPECT_GT(shortage.block().requiredStorageGB, shortage.block().availableStorageGB);
    }
    EXPECT_LE(most, static_cast<std::uintmax_t>(3 * 1048576));
    EXPECT_EQ(bytesOnDisk(), 0u);
}

TEST_F(HostileHub, AFileThatChangedSizeSinceTheListingIsTakenOnlyWithinItsMargin) {
    // Listed at 1 MiB; the server now announces 20 MiB, or half of the listed size.
    LocalHTTPSServer server([](const RecordedRequest& request) {
        Reply file(200, testing::fileBytes(request.target.find("grown") != std::string::npos ? 20u << 20 : 512u << 10));
        file.contentType = "application/octet-stream";
        return file;
    });
    auto grown = descriptorAt(server.baseURL() + "/o/grown/resolve/main/tiny.gguf");
    grown.estimatedStorageGB = kMiB;
    try {
        service(server).download(grown, std::nullopt, {});
        ADD_FAILURE() << "a file past its listed size was taken";
    } catch (const ModelDownloadError& error) {
        EXPECT_EQ(error.kind(), ModelDownloadError::Kind::oversizedFile);
    }
    EXPECT_EQ(bytesOnDisk(), 0u) << "the announced length alone stopped it";

    auto shrunk = descriptorAt(server.baseURL() + "/o/shrunk/resolve/main/tiny.gguf");
    shrunk.estimatedStorageGB = kMiB;
    const auto file = service(server).download(shrunk, std::nullopt, {});
    EXPECT_EQ(fs::file_size(file), 512u << 10) << "a smaller file is whole by its own length";
}

TEST_F(HostileHub, AnErrorPageAnsweredWithSuccessIsNotInstalledAsAModel) {
    LocalHTTPSServer server([](const RecordedRequest&) {
        Reply page(200, "<!DOCTYPE html><html><body><h1>Mirror busy</h1>" + std::string(4096, ' ') + "</body></html>");
        page.contentType = "text/html";
        return page;
    });
    try {
        service(server).download(descriptorAt(server.baseURL() + "/o/r/resolve/main/tiny.gguf"), std::nullopt, {});
        ADD_FAILURE() << "an HTML page was taken for the model";
    } catch (const ModelDownloadError& error) {
        EXPECT_EQ(error.kind(), ModelDownloadError::Kind::notAModelFile) << error.what();
    }
    EXPECT_EQ(bytesOnDisk(), 0u);
}

TEST_F(HostileHub, ATrickleEndsAtTheLowSpeedLimitWithTheSentenceForItsKind) {
    LocalHTTPSServer server([](const RecordedRequest&) {
        Reply reply(200);
        reply.contentType = "application/octet-stream";
        reply.stream = test::slowStream(testing::fileBytes(4096), 32);
        return reply;
    });
    try {
        service(server, 1000.0, std::chrono::seconds(1))
            .download(descriptorAt(server.baseURL() + "/o/r/resolve/main/tiny.gguf"), std::nullopt, {});
        ADD_FAILURE() << "a 32 bytes a second transfer ran to its end";
    } catch (const ModelHubTransportError& error) {
        EXPECT_STREQ(error.what(), "The request timed out.") << "the library's text stays in the log";
        EXPECT_FALSE(error.detail().empty());
    }
    EXPECT_EQ(bytesOnDisk(), 0u);
}

TEST_F(HostileHub, TheTokenGoesToTheHubsOriginOnlyNotAnotherPortOfItsHost) {
    LocalHTTPSServer other([](const RecordedRequest&) {
        Reply file(200, testing::fileBytes(4096));
        file.contentType = "application/octet-stream";
        return file;
    });
    const std::string elsewhere = other.baseURL() + "/o/r/resolve/main/tiny.gguf";
    LocalHTTPSServer hub([elsewhere](const RecordedRequest&) { return Reply(302, "", elsewhere); });
    const auto file = service(hub).download(descriptorAt(hub.baseURL() + "/o/r/resolve/main/tiny.gguf"), "hf_good", {});
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(hub.requests().size(), 1u);
    EXPECT_EQ(hub.requests()[0].header("authorization"), "Bearer hf_good");
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests()[0].has("authorization")) << "another port is another origin";
}

}  // namespace
}  // namespace velmora::models
