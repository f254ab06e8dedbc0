#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>

#include "image_fixtures.h"
#include "relationships/velmora_portrait_loader.h"
#include "test_support/local_https_server.h"

namespace velmora::relationships::test {
namespace {

using velmora::test::LocalHTTPSServer;
using velmora::test::RecordedRequest;
using velmora::test::Reply;
using velmora::test::TestCertificate;

Reply image(std::string body, std::string type = "image/png", bool chunked = false) {
    Reply reply(200, std::move(body));
    reply.contentType = std::move(type);
    reply.chunked = chunked;
    return reply;
}

// Padding after the image's end marker makes a body of any size that still decodes.
std::string padded(std::string bytes, std::size_t size) {
    bytes.resize(size, '\0');
    return bytes;
}

// A server reached as portrait.test, since the loader refuses loopback names and addresses.
class PortraitServer {
public:
    explicit PortraitServer(LocalHTTPSServer::Handler handler) : server(std::move(handler)) {
        const std::string base = server.baseURL();
        port = base.substr(base.rfind(':') + 1);
        network.publicAddressesOnly = false;
        network.testCertificateAuthorityFile = TestCertificate::shared().certificateFile;
        network.testResolve = {"portrait.test:" + port + ":127.0.0.1"};
    }
    std::string url(const std::string& path) const { return "https://portrait.test:" + port + path; }

    LocalHTTPSServer server;
    std::string port;
    PortraitLoaderNetwork network;
};

const std::string& landscapePNG() {
    static const std::string png = pngOf(gradient(1000, 500));
    return png;
}

TEST(VelmoraPortraitLoader, AnswersTable) {
    PortraitServer portraits([](const RecordedRequest& request) -> Reply {
        const auto& path = request.target;
        if (path == "/wide.png") return image(padded(landscapePNG(), 3'000'000), "image/png", true);
        if (path == "/small.png") return image(pngOf(gradient(100, 50)));
        if (path == "/typed.png") return image(pngOf(gradient(100, 50)), "image/png; charset=binary");
        if (path == "/exact.png") return image(padded(landscapePNG(), 4'000'000), "image/png", true);
        if (path == "/over.png") return image(padded(landscapePNG(), 4'000'001), "image/png", true);
        if (path == "/declared-over.png") return image(padded(landscapePNG(), 4'000'001));
        if (path == "/html.png") return image(landscapePNG(), "text/html");
        if (path == "/capital.png") return image(landscapePNG(), "Image/png");
        if (path == "/garbage.png") return image("not an image at all");
        if (path == "/partial.png") return Reply(206, landscapePNG());
        if (path == "/empty.png") return Reply(204);
        if (path == "/missing.png") return Reply(404);
        if (path == "/moved.png") return Reply(301, {}, "https://portrait.test/second.png");
        return image(landscapePNG());
    });

    struct Case {
        std::string path;
        std::optional<std::pair<int, int>> size;
    };
    const std::vector<Case> table = {
        {"/wide.png", std::pair{240, 120}},       // no declared length, 3 MB
        {"/small.png", std::pair{100, 50}},       // never enlarged
        {"/typed.png", std::pair{100, 50}},       // parameters after the type
        {"/exact.png", std::pair{240, 120}},      // exactly the cap
        {"/over.png", std::nullopt},              // one byte past the cap, no length declared
        {"/declared-over.png", std::nullopt},     // refused on its declared length
        {"/html.png", std::nullopt},
        {"/capital.png", std::nullopt},
        {"/garbage.png", std::nullopt},
        {"/partial.png", std::nullopt},
        {"/empty.png", std::nullopt},
        {"/missing.png", std::nullopt},
        {"/moved.png", std::nullopt},
    };
    for (const auto& c : table) {
        const auto loaded = VelmoraPortraitLoader::load(portraits.url(c.path), {}, portraits.network);
        ASSERT_EQ(loaded.has_value(), c.size.has_value()) << c.path;
        if (loaded) {
            EXPECT_EQ(std::pair(loaded->width, loaded->height), *c.size) << c.path;
        }
    }
    // The redirect was not followed, and nothing carried cookies or credentials.
    EXPECT_TRUE(portraits.server.requestsTo("/second.png").empty());
    for (const auto& request : portraits.server.requests()) {
        EXPECT_FALSE(request.has("cookie") || request.has("authorization")) << request.target;
    }
}

TEST(VelmoraPortraitLoader, RefusedAddressesAreNeverRequested) {
    PortraitServer portraits([](const RecordedRequest&) { return image(landscapePNG()); });
    const std::string port = portraits.port;
    for (const std::string& url : {"http://portrait.test:" + port + "/a.png", "https://localhost:" + port + "/a.png",
                                   "https://127.0.0.1:" + port + "/a.png", "https://user:pw@portrait.test:" + port + "/a.png",
                                   std::string("not a url")}) {
        EXPECT_FALSE(VelmoraPortraitLoader::load(url, {}, portraits.network)) << url;
    }
    // A public name that resolves into this machine is refused at connection time.
    PortraitLoaderNetwork strict = portraits.network;
    strict.publicAddressesOnly = true;
    EXPECT_FALSE(VelmoraPortraitLoader::load(portraits.url("/a.png"), {}, strict));
    EXPECT_TRUE(portraits.server.requests().empty());
    // The same address is fetched once the check is off, so the refusals above were the rule's.
    EXPECT_TRUE(VelmoraPortraitLoader::load(portraits.url("/a.png"), {}, portraits.network));
}

TEST(VelmoraPortraitLoader, TrustsTheCertificatesFileSslCertFileNames) {
    PortraitServer portraits([](const RecordedRequest&) { return image(landscapePNG()); });
    PortraitLoaderNetwork deployed = portraits.network;
    deployed.testCertificateAuthorityFile.reset();  // as the application loads them
    {
        const velmora::test::ScopedEnvironment system("SSL_CERT_FILE", nullptr);
        EXPECT_FALSE(VelmoraPortraitLoader::load(portraits.url("/a.png"), {}, deployed));
    }
    const velmora::test::ScopedEnvironment trusted("SSL_CERT_FILE", TestCertificate::shared().certificateFile.c_str());
    EXPECT_TRUE(VelmoraPortraitLoader::load(portraits.url("/a.png"), {}, deployed));
}

TEST(VelmoraPortraitLoader, TurnsRotatedPhotosUpright) {
    PortraitServer portraits([](const RecordedRequest&) { return image(rotatedJPEG(halves(400, 200)), "image/jpeg"); });
    const auto loaded = VelmoraPortraitLoader::load(portraits.url("/turned.jpg"), {}, portraits.network);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(std::pair(loaded->width, loaded->height), std::pair(120, 240));
    // The stored left (red) half ends on top once turned clockwise.
    const auto pixel = [&](int x, int y) { return &loaded->pixels[(static_cast<std::size_t>(y) * loaded->width + x) * 3]; };
    EXPECT_GT(pixel(60, 30)[0], 200);
    EXPECT_LT(pixel(60, 30)[2], 60);
    EXPECT_GT(pixel(60, 210)[2], 200);
    EXPECT_LT(pixel(60, 210)[0], 60);
}

TEST(VelmoraPortraitLoader, StopsWhenTheCallerCancels) {
    std::stop_source caller;
    PortraitServer portraits([&caller](const RecordedRequest&) {
        caller.request_stop();  // while the body is still to come
        return image(padded(landscapePNG(), 3'000'000), "image/png", true);
    });
    EXPECT_FALSE(VelmoraPortraitLoader::load(portraits.url("/slow.png"), caller.get_token(), portraits.network));
    EXPECT_EQ(portraits.server.requests().size(), 1u);
}

// A picture whose bytes keep arriving, slower than any honest one, ends unloaded at the limit
// of the whole exchange instead of holding the loader for minutes.
TEST(VelmoraPortraitLoader, ATrickledPictureEndsAtTheWholeExchangeLimit) {
    PortraitServer portraits([](const RecordedRequest&) {
        Reply reply = image({});
        reply.stream = velmora::test::slowStream(pngOf(gradient(100, 50)) + std::string(4096, '\0'), 32);
        return reply;
    });
    portraits.network.wholeExchange = std::chrono::milliseconds(500);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(VelmoraPortraitLoader::load(portraits.url("/trickle.png"), {}, portraits.network));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "ended at its limit, not by itself";
    EXPECT_EQ(portraits.server.requests().size(), 1u);
}

}  // namespace
}  // namespace velmora::relationships::test
