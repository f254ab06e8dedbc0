#include "models/model_download_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "hub_test_server.h"
#include "test_support/temp_folder.h"

namespace velmora::models {
namespace {
namespace fs = std::filesystem;
using testing::descriptorAt;
using testing::fileBytes;
using test::RecordedRequest;
using test::Reply;

const std::string kFile = fileBytes(300'000);
std::atomic<int> droppingCalls{0};

Reply octets(std::string body) {
    Reply reply(200, std::move(body));
    reply.contentType = "application/octet-stream";
    return reply;
}

// One server for the suite: routes by path; the redirecting routes point at the same server
// under another host name or scheme.
Reply route(const RecordedRequest& request, const std::string& port) {
    const std::string& t = request.target;
    if (t.starts_with("/o/r/resolve/main/tiny.gguf")) return octets(kFile);
    if (t.starts_with("/o/chunked/")) {
        Reply reply = octets(kFile);
        reply.chunked = true;
        return reply;
    }
    if (t.starts_with("/o/dropping/")) {
        Reply reply = octets(kFile);
        if (droppingCalls++ == 0) reply.dropAfter = 100'000;  // the first answer breaks off
        return reply;
    }
    if (t.starts_with("/o/always-dropping/")) {
        Reply reply = octets(kFile);
        if (!request.has("range")) reply.dropAfter = 1000;
        else reply.dropAfter = 1000 + std::stoul(request.header("range").substr(6)) ;
        return reply;
    }
    if (t.starts_with("/o/gated/")) {
        if (request.header("authorization") != "Bearer hf_good") return Reply(401, "{}");
        return octets(kFile);
    }
    if (t.starts_with("/o/forbidden/")) return Reply(403, "{}");
    if (t.starts_with("/o/broken/")) return Reply(500, "{}");
    if (t.starts_with("/o/to-http/")) return Reply(302, "", "http://127.0.0.1:" + port + "/o/r/resolve/main/tiny.gguf");
    if (t.starts_with("/o/to-file-host/")) {
        return Reply(302, "", "https://localhost:" + port + "/o/r/resolve/main/tiny.gguf?download=true");
    }
    return Reply(404, "{}");
}

class ModelDownloadServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<test::LocalHTTPSServer>([](const RecordedRequest& r) { return route(r, port()); });
    }
    static void TearDownTestSuite() { server_.reset(); }
    static std::string port() {
        static std::once_flag once;
        static std::string value;
        std::call_once(once, [] { value = server_->baseURL().substr(server_->baseURL().rfind(':') + 1); });
        return value;
    }
    static std::string url(const std::string& path) { return server_->baseURL() + path; }

    // The disk's real free space plays no part in these tests.
    ModelDownloadService service(ModelHubSettings settings) const {
        ModelDownloadService made(std::move(settings), root());
        made.setAvailableStorageProbe([](const fs::path&) { return 1000.0; });
        return made;
    }
    ModelDownloadService service() const { return service(testing::localHub(*server_)); }
    fs::path root() const { return folder_ / "Downloads"; }
    std::vector<fs::path> leftovers() const {
        std::vector<fs::path> found;
        if (!fs::exists(root())) return found;
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            if (entry.is_regular_file()) found.push_back(entry.path());
        }
        return found;
    }
    std::size_t requestsTo(const std::string& prefix) const {
        std::size_t count = 0;
        for (const auto& request : server_->requests()) count += request.target.starts_with(prefix);
        return count;
    }

    static std::unique_ptr<test::LocalHTTPSServer> server_;
    test::TempFolder folder_;
};
std::unique_ptr<test::LocalHTTPSServer> ModelDownloadServiceTest::server_;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(ModelDownloadServiceTest, DownloadsIntoAPrivateFolderWithRisingProgressEndingAtOne) {
    std::vector<double> fractions;
    const auto file = service().download(descriptorAt(url("/o/r/resolve/main/tiny.gguf?download=true")), std::nullopt,
                                         [&](const DownloadProgress& p) { fractions.push_back(p.fraction()); });
    EXPECT_TRUE(readAll(file) == kFile) << "the file arrives whole";
    EXPECT_EQ(file.filename(), "tiny.gguf");
    EXPECT_EQ(file.parent_path().parent_path(), root());
    EXPECT_EQ(file.parent_path().filename().string().size(), 36u) << "a UUID folder";
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_EQ(leftovers(), std::vector<fs::path>{file}) << "no partial file stays beside it";
    const auto sent = server_->requestsTo("/o/r/resolve/main/tiny.gguf").back();
    EXPECT_EQ(sent.header("accept"), "application/octet-stream");
    EXPECT_FALSE(sent.has("authorization"));
}

TEST_F(ModelDownloadServiceTest, AnAnswerWithoutALengthCompletesWithoutProgress) {
    int calls = 0;
    const auto file =
        service().download(descriptorAt(url("/o/chunked/resolve/main/tiny.gguf")), std::nullopt, [&](const DownloadProgress&) { ++calls; });
    EXPECT_TRUE(readAll(file) == kFile) << "the file arrives whole";
    EXPECT_EQ(calls, 0);
}

TEST_F(ModelDownloadServiceTest, ADroppedConnectionIsResumedWithARangeRequest) {
    droppingCalls = 0;
    const auto file = service().download(descriptorAt(url("/o/dropping/resolve/main/tiny.gguf")), std::nullopt, {});
    EXPECT_TRUE(readAll(file) == kFile) << "the file arrives whole";
    const auto requests = server_->requestsTo("/o/dropping/");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].has("range"));
    EXPECT_EQ(requests[1].header("range"), "bytes=100000-");
}

TEST_F(ModelDownloadServiceTest, FailuresEndWithTheirErrorAndLeaveNothingBehind) {
    using Kind = ModelDownloadError::Kind;
    const struct {
        const char* name;
        std::string path;
        std::optional<std::string> token;
        std::optional<std::uint64_t> expectedBytes;
        Kind kind;
        int status;
        const char* message;
    } cases[] = {
        {"gated without a token", "/o/gated/resolve/main/tiny.gguf", std::nullopt, {}, Kind::httpFailure, 401,
         "This model needs a Hugging Face access token before it can download in-app."},
        {"gated with a refused token", "/o/gated/resolve/main/tiny.gguf", "hf_bad", {}, Kind::httpFailure, 401,
         "This model is still access-gated for the saved Hugging Face token. Approve access on the source page, then "
         "try the in-app download again."},
        {"forbidden without a token", "/o/forbidden/resolve/main/tiny.gguf", std::nullopt, {}, Kind::httpFailure, 403,
         "This model needs a Hugging Face access token before it can download in-app."},
        {"missing file", "/o/missing/resolve/main/tiny.gguf", "hf_good", {}, Kind::httpFailure, 404,
         "The model download failed with HTTP 404."},
        {"server error", "/o/broken/resolve/main/tiny.gguf", std::nullopt, {}, Kind::httpFailure, 500,
         "The model download failed with HTTP 500."},
        {"redirect to plain HTTP", "/o/to-http/resolve/main/tiny.gguf", std::nullopt, {}, Kind::httpFailure, 302,
         "The model download failed with HTTP 302."},
        {"another size than expected", "/o/r/resolve/main/tiny.gguf", std::nullopt, kFile.size() - 1,
         Kind::incompleteFile, 0, "The model download ended before the whole file arrived. Try the download again."},
    };
    const auto plainRequestsBefore = requestsTo("/o/r/resolve/main/tiny.gguf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            service().download(descriptorAt(url(c.path)), c.token, {}, {}, c.expectedBytes);
            ADD_FAILURE() << "no error";
        } catch (const ModelDownloadError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.statusCode(), c.status);
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_TRUE(leftovers().empty());
    }
    EXPECT_EQ(requestsTo("/o/r/resolve/main/tiny.gguf"), plainRequestsBefore + 1)
        << "only the size case asked for the file: the plain HTTP address was never followed";
}

TEST_F(ModelDownloadServiceTest, ATokenGoesOnlyToTheHubsHostAndTrimmed) {
    const auto file = service().download(descriptorAt(url("/o/gated/resolve/main/tiny.gguf")), "  hf_good \n", {});
    EXPECT_TRUE(readAll(file) == kFile) << "the file arrives whole";

    const auto before = server_->requests().size();
    const auto moved = service().download(descriptorAt(url("/o/to-file-host/resolve/main/tiny.gguf")), "hf_good", {});
    EXPECT_TRUE(readAll(moved) == kFile) << "the file arrives whole";
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].header("authorization"), "Bearer hf_good");
    EXPECT_EQ(requests[before + 1].header("host").rfind("localhost", 0), 0u);
    EXPECT_FALSE(requests[before + 1].has("authorization")) << "the file host never sees the token";

    ModelHubSettings noFileHosts = testing::localHub(*server_);
    noFileHosts.fileHosts.clear();
    EXPECT_THROW(service(noFileHosts).download(descriptorAt(url("/o/to-file-host/resolve/main/tiny.gguf")), "hf_good", {}),
                 ModelDownloadError)
        << "a redirect to a host the hub does not own is refused";
}

TEST_F(ModelDownloadServiceTest, ACatalogAddressOnTheBuiltInHubIsAskedOfTheConfiguredHub) {
    // As when HF_ENDPOINT names a mirror: the catalog keeps its built-in addresses, the requests
    // and the token go to the mirror alone.
    auto d = descriptorAt(std::string(inference::kModelHubBaseURL) + "/o/gated/resolve/main/tiny.gguf?download=true");
    const auto before = server_->requests().size();
    std::vector<DownloadProgress> seen;
    const auto file = service().download(d, "hf_good", [&](const DownloadProgress& p) { seen.push_back(p); });
    EXPECT_TRUE(readAll(file) == kFile) << "the file arrives whole";
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests[before].target, "/o/gated/resolve/main/tiny.gguf?download=true");
    EXPECT_EQ(requests[before].header("authorization"), "Bearer hf_good");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().receivedBytes, kFile.size());
    EXPECT_EQ(seen.back().totalBytes, kFile.size());
}

TEST(ModelHubSettings, TheHubFollowsAnHttpsEndpointFromTheEnvironment) {
    const std::string builtIn(inference::kModelHubBaseURL);
    const struct {
        const char* endpoint;
        std::string base;
    } cases[] = {
        {nullptr, builtIn},
        {"", builtIn},
        {"https://hf-mirror.example", "https://hf-mirror.example"},
        {"https://hf-mirror.example/", "https://hf-mirror.example"},
        {"https://127.0.0.1:8443//", "https://127.0.0.1:8443"},
        {"http://hf-mirror.example", builtIn},  // the token must not travel in the clear
        {"hf-mirror.example", builtIn},
        {"file:///etc", builtIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint ? c.endpoint : "(unset)");
        EXPECT_EQ(ModelHubSettings::hubBaseURLFrom(c.endpoint), c.base);
    }
    {
        test::ScopedEnvironment endpoint("HF_ENDPOINT", "https://hf-mirror.example/");
        EXPECT_EQ(ModelHubSettings{}.hubBaseURL, "https://hf-mirror.example");
    }
}

TEST_F(ModelDownloadServiceTest, TheHubTrustsTheCertificatesFileNamedBySslCertFile) {
    const fs::path certificate = test::TestCertificate::shared().certificateFile;
    const std::string file = certificate.string();
    // Settings made while it is set reach a hub whose certificate only that file vouches for.
    test::ScopedEnvironment trusted("SSL_CERT_FILE", file.c_str());
    ModelHubSettings settings;
    EXPECT_EQ(settings.certificateAuthorityFile, certificate);
    const auto local = testing::localHub(*server_);
    settings.hubBaseURL = local.hubBaseURL;
    settings.fileHosts = local.fileHosts;
    const auto downloaded = service(settings).download(descriptorAt(url("/o/r/resolve/main/tiny.gguf")), std::nullopt, {});
    EXPECT_TRUE(readAll(downloaded) == kFile);
}

TEST(ModelHubSettings, OnlyBuiltInHubAddressesAreMovedOntoTheConfiguredHub) {
    const std::string builtIn(inference::kModelHubBaseURL);
    const std::string mirror = "https://hf-mirror.example";
    const struct {
        std::string url, base, expected;
    } cases[] = {
        {builtIn + "/o/r/resolve/main/a.gguf?download=true", mirror, mirror + "/o/r/resolve/main/a.gguf?download=true"},
        {builtIn + "/api/models?search=x", mirror, mirror + "/api/models?search=x"},
        {builtIn + "/o/r", builtIn, builtIn + "/o/r"},
        {builtIn + ".evil.example/o/r", mirror, builtIn + ".evil.example/o/r"},
        {"https://cdn.example/o/r", mirror, "https://cdn.example/o/r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ModelHubSettings::rebasedOnHub(c.url, c.base), c.expected);
    }
}

TEST_F(ModelDownloadServiceTest, ConnectionsThatKeepDroppingEndInATransportError) {
    EXPECT_THROW(service().download(descriptorAt(url("/o/always-dropping/resolve/main/tiny.gguf")), std::nullopt, {}),
                 ModelHubTransportError);
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(requestsTo("/o/always-dropping/"), 6u) << "the first try and five resumes";
}

TEST_F(ModelDownloadServiceTest, CancellationAtEachStageLeavesNothing) {
    const auto descriptor = descriptorAt(url("/o/r/resolve/main/tiny.gguf?stage"));
    {
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(service().download(descriptor, std::nullopt, {}, stop.get_token()), ModelWorkCancelled);
        EXPECT_EQ(requestsTo("/o/r/resolve/main/tiny.gguf?stage"), 0u) << "nothing sent";
    }
    for (const double stopAt : {0.01, 0.5, 1.0}) {
        SCOPED_TRACE(stopAt);
        std::stop_source stop;
        EXPECT_THROW(service().download(descriptor, std::nullopt,
                                        [&](const DownloadProgress& p) {
                                            if (p.fraction() >= stopAt) stop.request_stop();
                                        },
                                        stop.get_token()),
                     ModelWorkCancelled);
        EXPECT_TRUE(leftovers().empty());
    }
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(service().checkAccess(descriptor, "hf_good", stop.get_token()), ModelWorkCancelled);

    // A progress receiver that fails ends the download with its error, and nothing stays.
    EXPECT_THROW(service().download(descriptor, std::nullopt, [](const DownloadProgress&) { throw std::runtime_error("receiver gone"); }),
                 std::runtime_error);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ModelDownloadServiceTest, ADownloadThatDoesNotFitIsRefusedBeforeItStarts) {
    auto svc = service();
    auto descriptor = descriptorAt(url("/o/r/resolve/main/tiny.gguf?space"));
    descriptor.estimatedStorageGB = 4.0;
    svc.setAvailableStorageProbe([](const fs::path&) { return 5.9; });
    try {
        svc.download(descriptor, std::nullopt, {});
        ADD_FAILURE();
    } catch (const ModelStorageShortage& shortage) {
        EXPECT_EQ(shortage.block(), (LocalModelStorageBlock{descriptor, 6.0, 5.9}));
        EXPECT_EQ(shortage.block().shortMessage(), "Need 6.0 GB; this computer has 5.9 GB free.");
    }
    EXPECT_EQ(requestsTo("/o/r/resolve/main/tiny.gguf?space"), 0u);
    svc.setAvailableStorageProbe([](const fs::path&) { return 6.0; });
    EXPECT_TRUE(readAll(svc.download(descriptor, std::nullopt, {})) == kFile);
}

TEST_F(ModelDownloadServiceTest, AnEntryWithoutAddressOrWithAPathForANameDownloadsNothing) {
    auto noAddress = descriptorAt(url("/o/r/resolve/main/tiny.gguf"));
    noAddress.downloadURL.reset();
    auto pathName = descriptorAt(url("/o/r/resolve/main/tiny.gguf"), "../tiny.gguf");
    const auto before = server_->requests().size();
    for (const auto& d : {noAddress, pathName}) {
        try {
            service().download(d, std::nullopt, {});
            ADD_FAILURE();
        } catch (const ModelDownloadError& error) {
            EXPECT_EQ(error.kind(), ModelDownloadError::Kind::downloadsUnavailable);
            EXPECT_STREQ(error.what(), "This model does not currently support direct download from inside the app.");
        }
    }
    EXPECT_THROW(service().checkAccess(noAddress, "hf_good"), ModelDownloadError);
    EXPECT_EQ(server_->requests().size(), before);
}

TEST_F(ModelDownloadServiceTest, AccessChecksMapTheHeadAnswer) {
    using Kind = ModelAccessCheckResult::Kind;
    const struct {
        std::string path;
        std::optional<std::string> token;
        ModelAccessCheckResult result;
    } cases[] = {
        {"/o/gated/resolve/main/tiny.gguf", "hf_good", {Kind::approved, {}}},
        {"/o/gated/resolve/main/tiny.gguf", "hf_bad", {Kind::gated, {}}},
        {"/o/forbidden/resolve/main/tiny.gguf", "hf_good", {Kind::gated, {}}},
        {"/o/broken/resolve/main/tiny.gguf", "hf_good", {Kind::unexpectedResponse, 500}},
        {"/o/gated/resolve/main/tiny.gguf", "   \n", {Kind::gated, {}}},
        {"/o/gated/resolve/main/tiny.gguf", std::nullopt, {Kind::gated, {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service().checkAccess(descriptorAt(url(c.path)), c.token), c.result) << c.path;
    }
    const auto heads = server_->requestsTo("/o/");
    std::size_t headCount = 0;
    for (const auto& r : heads) headCount += r.method == "HEAD";
    EXPECT_EQ(headCount, 4u) << "a blank or missing token sends nothing";
}

TEST_F(ModelDownloadServiceTest, DiscardsOnlyItsOwnDownloadFoldersAndMeasuresAndClearsTheRoot) {
    auto svc = service();
    EXPECT_EQ(svc.temporaryDownloadsSizeBytes(), 0);
    EXPECT_NO_THROW(svc.clearTemporaryDownloads());
    const auto first = svc.download(descriptorAt(url("/o/r/resolve/main/tiny.gguf")), std::nullopt, {});
    const auto second = svc.download(descriptorAt(url("/o/r/resolve/main/tiny.gguf")), std::nullopt, {});
    EXPECT_GE(svc.temporaryDownloadsSizeBytes(), static_cast<std::int64_t>(2 * kFile.size()));

    const fs::path outside = folder_ / "elsewhere";
    fs::create_directories(outside / first.parent_path().filename());
    for (const fs::path& bad : {root() / "not-a-uuid" / "m.gguf", first.parent_path() / "sub" / "m.gguf",
                                outside / first.parent_path().filename() / "m.gguf"}) {
        EXPECT_THROW(svc.discardCancelledDownload(bad), ModelDownloadError) << bad;
    }
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(outside));
    svc.discardCancelledDownload(first);
    EXPECT_FALSE(fs::exists(first.parent_path()));
    EXPECT_NO_THROW(svc.discardCancelledDownload(first)) << "a missing folder counts as done";
    EXPECT_TRUE(fs::exists(second));
    svc.clearTemporaryDownloads();
    EXPECT_FALSE(fs::exists(root()));
    EXPECT_EQ(svc.temporaryDownloadsSizeBytes(), 0);
}

}  // namespace
}  // namespace velmora::models
