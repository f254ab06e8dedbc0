#include <gtest/gtest.h>

#include <atomic>

#include "app/update/mac_app_update_controller.h"
#include "../app_test_fixture.h"

namespace velmora::app::test {
namespace {

using velmora::test::LocalHTTPSServer;
using velmora::test::RecordedRequest;
using velmora::test::Reply;

TEST(UpdateVersioning, BuildComparison) {
    const struct {
        const char *latest, *installed;
        bool newer;
    } cases[] = {
        {"60", "52", true},           {"60", "60", false},         {"60", "61", false},
        {"12", "9", true},            {"1.0.10", "1.0.9", true},   {"1.0.9", "1.0.10", false},
        {"+7", "6", true},            {"-0", "0", false},          {"18446744073709551615", "1", true},
        {"18446744073709551616", "1", true},  // past 64 bits: compared as text with digit runs
        {"", "1", false},             {"1", "unknown", false},     {"1.0", "1.0", false},
        {"010", "10", false},         {"2 ", "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.latest) + " vs " + c.installed);
        EXPECT_EQ(MacAppUpdateVersioning::isNewer(c.latest, c.installed), c.newer);
    }
    EXPECT_FALSE(MacAppUpdateVersioning::parseUnsigned64("-1"));
    EXPECT_FALSE(MacAppUpdateVersioning::parseUnsigned64(" 1"));
}

TEST(UpdateManifest, Decoding) {
    const struct {
        const char* body;
        bool decodes;
    } cases[] = {
        {R"({"version":"1.5","build":"60","revision":"abc"})", true},
        {R"({"version":"1.5","build":"60","revision":"abc","size_mb":null})", true},
        {R"({"version":"1.5","build":"60","revision":"abc","size_mb":"120","extra":1})", true},
        {R"({"version":"1.5","build":"60","revision":"abc","size_mb":120})", false},
        {R"({"version":"1.5","build":60,"revision":"abc"})", false},
        {R"({"version":"1.5","build":"60"})", false},
        {R"(["1.5"])", false},
        {"<html>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(MacAppReleaseManifest::decode(c.body).has_value(), c.decodes);
    }
}

UpdateSettings settingsFor(const std::string& url, const std::string& installedBuild = "52") {
    account::AccountHTTPSettings http;
    http.maximumResponseBytes = UpdateSettings::kMaximumManifestBytes;
    http.certificateAuthorityFile = velmora::test::TestCertificate::shared().certificateFile;
    return {url, "https://example.invalid/download", "1.4", installedBuild,
            std::make_shared<account::AccountHTTPSession>(http)};
}

TEST(UpdateController, ReadsTheManifestFromTheReleaseHost) {
    const std::string manifest = R"({"version":"1.5","build":"60","revision":"r1","size_mb":"88"})";
    const std::string huge = R"({"version":"1.5","build":"60","revision":")" +
                             std::string(UpdateSettings::kMaximumManifestBytes, 'x') + R"("})";
    LocalHTTPSServer server([&](const RecordedRequest& request) -> Reply {
        if (request.target == "/latest.json") return {200, manifest};
        if (request.target == "/moved.json") return {301, "", "/latest.json"};
        if (request.target == "/huge.json") return {200, huge};
        if (request.target == "/broken.json") return {200, "{\"version\":"};
        if (request.target == "/error.json") return {500, manifest};
        return {404, ""};
    });
    const struct {
        const char* path;
        const char* installedBuild;
        const char* state;
    } cases[] = {
        {"/latest.json", "52", "available"}, {"/latest.json", "60", "current"},
        {"/latest.json", "61", "current"},   {"/moved.json", "52", "unavailable"},
        {"/huge.json", "52", "unavailable"}, {"/broken.json", "52", "unavailable"},
        {"/error.json", "52", "unavailable"}, {"/missing.json", "52", "unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        MacAppUpdateController controller(settingsFor(server.baseURL() + c.path, c.installedBuild), {});
        EXPECT_EQ(controller.availability().value("state"), "checking");
        runTask(controller.refreshAvailability());
        EXPECT_EQ(controller.availability().value("state"), c.state);
        EXPECT_EQ(controller.availability().value("installedBuild"), c.installedBuild);
        if (std::string(c.state) == "available") {
            EXPECT_EQ(controller.availability().value("version"), "1.5");
            EXPECT_EQ(controller.availability().value("build"), "60");
            EXPECT_EQ(controller.availability().value("sizeMB"), "88");
        }
    }
    const auto sent = server.requestsTo("/latest.json");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].method, "GET");
}

// A manifest padded to 4 KiB, so at 32 bytes a second it takes minutes.
Reply trickledManifest(const std::string& build) {
    std::string body = R"({"version":"1.5","build":")" + build + R"(","revision":"r1"})";
    body += std::string(4096, ' ');
    Reply reply(200);
    reply.stream = velmora::test::slowStream(body, 32);
    return reply;
}

TEST(UpdateController, ACheckAgainstASlowHostEndsWithinItsLimit) {
    LocalHTTPSServer server([](const RecordedRequest&) { return trickledManifest("60"); });
    auto settings = settingsFor(server.baseURL() + "/latest.json");
    settings.checkTimeout = std::chrono::milliseconds(1500);
    MacAppUpdateController controller(settings, {});
    runTask(controller.refreshAvailability());
    EXPECT_EQ(controller.availability().value("state"), "unavailable");
    EXPECT_FALSE(controller.isRefreshingAvailability());
}

TEST(UpdateController, ASecondCheckWhileOneRunsSendsNothingAndTheDownloadPageOpensInTheBrowser) {
    std::atomic<int> asked{0};
    LocalHTTPSServer server([&](const RecordedRequest&) -> Reply {
        // The first answer trickles until the check's limit; a later check gets a prompt one.
        if (asked++ == 0) return trickledManifest("55");
        return {200, R"({"version":"1.5","build":"60","revision":"r1"})"};
    });
    std::vector<std::string> opened;
    auto settings = settingsFor(server.baseURL() + "/latest.json");
    settings.checkTimeout = std::chrono::milliseconds(1000);
    MacAppUpdateController controller(settings, [&](const std::string& url) { opened.push_back(url); });
    auto first = controller.refreshAvailability();
    while (asked == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Two windows starting together, or "Try again" during the check: both return at once.
    auto second = controller.refreshAvailability();
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(controller.isRefreshingAvailability());
    EXPECT_EQ(controller.availability().value("state"), "checking");
    runTask(std::move(first));
    EXPECT_EQ(controller.availability().value("state"), "unavailable") << "the running check still ends in its limit";
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(controller.isRefreshingAvailability());

    runTask(controller.refreshAvailability());
    EXPECT_EQ(controller.availability().value("state"), "available");
    EXPECT_EQ(controller.availability().value("build"), "60");
    EXPECT_EQ(server.requests().size(), 2u);
    controller.openDownloadPage();
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/download"});
    EXPECT_EQ(controller.currentVersionLabel(), "Version 1.4 (build 52)");
    auto noVersion = settingsFor(server.baseURL(), "");
    noVersion.installedVersion.clear();
    EXPECT_EQ(MacAppUpdateController(noVersion, {}).currentVersionLabel(), "Build unknown");
}

}  // namespace
}  // namespace velmora::app::test
