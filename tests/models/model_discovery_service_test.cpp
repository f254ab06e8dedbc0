#include "models/model_discovery_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "gguf_bytes.h"
#include "hub_test_server.h"

namespace velmora::models {
namespace {
using inference::DeviceCapabilitySnapshot;
using inference::ModelFit;
using test::RecordedRequest;
using test::Reply;

// A file name no common file system can hold.
const std::string kUnsavableName = "tiny-llama-1.1b-" + std::string(5000, 'x') + "-Q8_0.gguf";

// The shape of the hub's search answer with "full=true": one entry per repository.
const std::string kSearchAnswer = R"([
  {"_id": "1", "id": "google/gemma-3-1b-it-qat-q4_0-gguf", "modelId": "google/gemma-3-1b-it-qat-q4_0-gguf",
   "gated": false, "private": false, "downloads": 5000, "likes": 20, "lastModified": "2025-03-01T10:00:00.000Z",
   "pipeline_tag": "text-generation", "library_name": "gguf", "tags": ["gguf", "gemma3"],
   "gguf": {"total": 999, "architecture": "gemma3", "context_length": 32768},
   "siblings": [{"rfilename": "gemma-3-1b-it-q4_0.gguf"}, {"rfilename": "mmproj-model-f16.gguf"}, {"rfilename": "README.md"}],
   "usedStorage": null},
  {"id": "google/gemma-3n-E2B-it-gguf", "pipeline_tag": "text-generation", "gguf": {"architecture": "mamba"},
   "siblings": [{"rfilename": "gemma-3n-E2B-it-Q4_K_M.gguf"}]},
  {"id": "litert-community/Tiny-Llama-GGUF", "tags": ["gguf", "chat"], "downloads": null,
   "siblings": [{"rfilename": "tiny-llama-1.1b-Q8_0.gguf"}, {"rfilename": "tiny-llama-1.1b-draft-Q8_0.gguf"},
                {"rfilename": ")" + kUnsavableName + R"("}]},
  {"id": "litert-community/LFM-GGUF", "tags": ["gguf", "chat"], "siblings": [{"rfilename": "lfm-350m-Q8_0.gguf"}]},
  {"id": "google/gemma-3-27b-it-gguf", "pipeline_tag": "text-generation", "gguf": {"architecture": "gemma3"},
   "siblings": [{"rfilename": "gemma-3-27b-it-Q4_K_M.gguf"}]},
  {"id": "googleai/gemma-gguf", "pipeline_tag": "text-generation", "siblings": [{"rfilename": "g-1b.gguf"}]},
  {"id": "google/hidden-gguf", "private": true, "pipeline_tag": "text-generation", "siblings": [{"rfilename": "h-1b.gguf"}]},
  {"id": "google/asks-gguf", "gated": "manual", "pipeline_tag": "text-generation", "siblings": [{"rfilename": "a-1b.gguf"}]},
  {"private": false, "siblings": []}
])";

const char* const kTreeAnswer = R"([
  {"type": "file", "oid": "a", "size": 134, "path": "gemma-3-1b-it-q4_0.gguf", "lfs": {"oid": "b", "size": 1000000000, "pointerSize": 134}},
  {"type": "directory", "oid": "c", "size": 0, "path": "extras"},
  {"type": "file", "size": 2000, "path": "README.md"}
])";

std::atomic<bool> searchesFail{false};

Reply route(const RecordedRequest& request) {
    const std::string& t = request.target;
    if (t.starts_with("/api/models?")) return searchesFail ? Reply(503, "{}") : Reply(200, kSearchAnswer);
    if (t == "/api/models/google/gemma-3-1b-it-qat-q4_0-gguf/tree/main?recursive=true") return Reply(200, kTreeAnswer);
    Reply file(200, "");
    file.contentType = "application/octet-stream";
    if (t.starts_with("/litert-community/Tiny-Llama-GGUF/resolve/main/tiny-llama-1.1b-Q8_0.gguf")) {
        file.body = testing::GGUFHeader().text("general.architecture", "llama").bytes() + std::string(4000, '\0');
        return file;
    }
    if (t.starts_with("/litert-community/LFM-GGUF/resolve/main/lfm-350m-Q8_0.gguf")) {
        file.body = testing::GGUFHeader().text("general.architecture", "bert").bytes();
        return file;
    }
    return Reply(404, "{}");
}

class ModelDiscoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<test::LocalHTTPSServer>(route); }
    static void TearDownTestSuite() { server_.reset(); }
    static ModelDiscoveryService service() { return ModelDiscoveryService(testing::localHub(*server_)); }
    static std::unique_ptr<test::LocalHTTPSServer> server_;
};
std::unique_ptr<test::LocalHTTPSServer> ModelDiscoveryTest::server_;

TEST_F(ModelDiscoveryTest, RecommendsRunnablePublicGGUFFilesBestFirst) {
    searchesFail = false;
    const auto before = server_->requests().size();
    const auto found = service().discoverBetterFits({10.0, 50.0}, inference::LocalModelDescriptor::catalog());
    ASSERT_EQ(found.size(), 2u);

    const auto& gemma = found[0];
    EXPECT_EQ(gemma.id(), "google/gemma-3-1b-it-qat-q4_0-gguf#gemma-3-1b-it-q4_0.gguf");
    EXPECT_EQ(gemma.displayName, "gemma 3 1b it qat q4 0 gguf") << "the longer of repository and file titles";
    EXPECT_EQ(gemma.sourceURL, server_->baseURL() + "/google/gemma-3-1b-it-qat-q4_0-gguf");
    EXPECT_EQ(gemma.downloadURL,
              server_->baseURL() + "/google/gemma-3-1b-it-qat-q4_0-gguf/resolve/main/gemma-3-1b-it-q4_0.gguf?download=true");
    EXPECT_DOUBLE_EQ(*gemma.estimatedStorageGB, 1e9 / 1073741824.0) << "the size from the tree listing";
    EXPECT_EQ(gemma.minimumMemoryGB, 6);
    EXPECT_EQ(gemma.fit, ModelFit::good);
    EXPECT_EQ(gemma.reason, "No-account public file \xE2\x80\xA2 0.9 GB estimated \xE2\x80\xA2 6 GB RAM floor \xE2\x80\xA2 "
                            "fits this hardware with headroom");
    EXPECT_EQ(gemma.modifiedLabel(), "2025-03-01");

    const auto& llama = found[1];
    EXPECT_EQ(llama.fileName, "tiny-llama-1.1b-Q8_0.gguf")
        << "its architecture read from the file's first bytes; the name too long to save is not offered";
    EXPECT_EQ(llama.downloads, 0);
    EXPECT_EQ(llama.modifiedLabel(), std::nullopt);

    std::size_t searches = 0;
    const auto requests = server_->requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
        const auto& r = requests[i];
        EXPECT_FALSE(r.has("authorization")) << r.target;
        if (r.target.starts_with("/api/models?")) {
            ++searches;
            EXPECT_NE(r.target.find("&filter=gguf&limit=80&full=true"), std::string::npos) << r.target;
        }
        if (r.target.starts_with("/litert-community/") && r.method == "GET") {
            EXPECT_EQ(r.header("range"), "bytes=0-262143") << "only the leading bytes are read";
        }
    }
    EXPECT_EQ(searches, 5u);
    EXPECT_NE(requests[before].target.find("search=litertlm&"), std::string::npos);
}

TEST_F(ModelDiscoveryTest, FilesTheCatalogAlreadyDownloadsAreNeverRecommended) {
    searchesFail = false;
    auto catalog = inference::LocalModelDescriptor::catalog();
    auto listed = catalog.front();
    listed.id = "listed";
    listed.fileName = "GEMMA-3-1B-IT-Q4_0.gguf";
    listed.downloadURL = "https://hub.example/Google/Gemma-3-1b-it-qat-q4_0-GGUF/resolve/main/GEMMA-3-1B-IT-Q4_0.gguf";
    catalog.push_back(listed);
    const auto found = service().discoverBetterFits({10.0, 50.0}, catalog);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].fileName, "tiny-llama-1.1b-Q8_0.gguf");
}

TEST_F(ModelDiscoveryTest, WhenEverySearchFailsTheFirstErrorIsThrown) {
    searchesFail = true;
    try {
        service().discoverBetterFits({10.0, 50.0}, {});
        ADD_FAILURE();
    } catch (const ModelDiscoveryError& error) {
        EXPECT_EQ(error.kind(), ModelDiscoveryError::Kind::requestFailed);
        EXPECT_STREQ(error.what(), "Hugging Face returned HTTP 503 while checking for model fits.");
    }
    searchesFail = false;
    ModelHubSettings small = testing::localHub(*server_);
    small.maximumListBytes = 100;
    EXPECT_THROW(ModelDiscoveryService(small).discoverBetterFits({10.0, 50.0}, {}), ModelHubTransportError)
        << "an answer over the cap is refused before decoding";
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(service().discoverBetterFits({10.0, 50.0}, {}, stop.get_token()), ModelWorkCancelled);
}

TEST(ModelDiscoveryProjectors, AVisionModelCarriesTheMostPreciseProjectorOfItsRepository) {
    test::LocalHTTPSServer hub([](const RecordedRequest& request) {
        if (!request.target.starts_with("/api/models?")) return Reply(404, "{}");
        return Reply(200, R"([
          {"id": "google/gemma-4-E2B-it-gguf", "pipeline_tag": "text-generation", "gguf": {"architecture": "gemma4"},
           "siblings": [{"rfilename": "gemma-4-E2B-it-Q4_K_M.gguf"}, {"rfilename": "mmproj-gemma-4-E2B-it-Q8_0.gguf"},
                        {"rfilename": "mmproj-gemma-4-E2B-it-bf16.gguf"}, {"rfilename": "mmproj-gemma-4-E2B-it-f16.gguf"}]},
          {"id": "google/gemma-3-4b-it-gguf", "pipeline_tag": "text-generation", "gguf": {"architecture": "gemma3"},
           "siblings": [{"rfilename": "gemma-3-4b-it-Q4_K_M.gguf"}, {"rfilename": "mmproj-model-f16.gguf"}]}])");
    });
    const auto found = ModelDiscoveryService(testing::localHub(hub)).discoverBetterFits({16.0, 100.0}, {});
    ASSERT_EQ(found.size(), 2u) << "projectors are never offered as models";
    for (const auto& r : found) {
        SCOPED_TRACE(r.id());
        EXPECT_FALSE(r.fileName.starts_with("mmproj"));
        if (r.repoID == "google/gemma-4-E2B-it-gguf") {
            EXPECT_EQ(r.projectorFileName, "mmproj-gemma-4-E2B-it-f16.gguf");
            EXPECT_EQ(r.projectorDownloadURL,
                      hub.baseURL() + "/google/gemma-4-E2B-it-gguf/resolve/main/mmproj-gemma-4-E2B-it-f16.gguf?download=true");
            EXPECT_TRUE(r.localModelDescriptor().supportsImage);
            const auto projector = r.projectorDownloadDescriptor();
            ASSERT_TRUE(projector);
            EXPECT_EQ(projector->id, r.localModelDescriptor().id) << "it lands in the model's folder";
            EXPECT_EQ(projector->fileName, "mmproj-gemma-4-E2B-it-f16.gguf");
            EXPECT_EQ(projector->downloadURL, r.projectorDownloadURL);
        } else {
            // The runtime reads no pictures for this family, so its projector is not fetched.
            EXPECT_EQ(r.projectorFileName, std::nullopt);
            EXPECT_FALSE(r.localModelDescriptor().supportsImage);
            EXPECT_FALSE(r.projectorDownloadDescriptor());
        }
    }
}

TEST(ModelDiscoveryDecoding, ReadsEachFieldDefensively) {
    const auto models = ModelDiscoveryService::decodeModelList(R"([
      {"id": "a/b", "gated": true, "downloads": "many", "tags": ["x", 3, null], "siblings": []},
      {"modelId": "c/d", "id": "ignored/id", "gated": 7, "likes": 4, "private": null},
      {"gated": "auto", "gguf": {"architecture": 5}},
      {}
    ])");
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(models[0].repoID(), "a/b");
    EXPECT_EQ(models[0].gated, (std::variant<bool, std::string>(true)));
    EXPECT_EQ(models[0].downloads, std::nullopt);
    EXPECT_EQ(models[0].tags, (std::vector<std::string>{"x"}));
    EXPECT_EQ(models[1].repoID(), "c/d");
    EXPECT_EQ(models[1].gated, (std::variant<bool, std::string>(std::string())));
    EXPECT_EQ(models[1].isPrivate, std::nullopt);
    EXPECT_EQ(models[2].repoID(), std::nullopt);
    EXPECT_EQ(models[2].ggufArchitecture, std::nullopt);
    EXPECT_EQ(models[3].siblings, std::nullopt);

    for (const char* bad : {R"([{"id": "a/b", "siblings": [{"size": 3}]}])", "{}", "[1]", "not json", ""}) {
        EXPECT_THROW(ModelDiscoveryService::decodeModelList(bad), ModelDiscoveryError) << bad;
    }
    EXPECT_EQ(ModelDiscoveryService::decodeTree(kTreeAnswer),
              (std::vector<std::pair<std::string, std::uint64_t>>{{"gemma-3-1b-it-q4_0.gguf", 1000000000},
                                                                 {"README.md", 2000}}));
}

TEST(ModelDiscoveryFilters, ChooseChatFilesOfTrustedPublicRepositories) {
    ModelHubSettings settings;
    settings.hubBaseURL = "https://hub.example";
    const ModelDiscoveryService service(settings);
    const auto candidatesOf = [&](const std::string& json, const std::set<std::string>& known = {}) {
        std::vector<std::string> paths;
        for (const auto& c : service.rawCandidates(ModelDiscoveryService::decodeModelList(json).at(0), known)) {
            paths.push_back(c.filePath);
        }
        return paths;
    };
    const std::string files = R"("siblings": [
        {"rfilename": "m-1b-Q4_K_M.gguf"}, {"rfilename": "mmproj-m-f16.gguf"}, {"rfilename": "m-1b.imatrix.gguf"},
        {"rfilename": "m-draft-0.5b.gguf"}, {"rfilename": "m-1b-Q8_0-00001-of-00002.gguf"},
        {"rfilename": "m-1b-Q8_0-00002-of-00002.gguf"}, {"rfilename": "m-1b-F16-00001-of-00001.gguf"},
        {"rfilename": "sub/M-1B-Q5.GGUF"}, {"rfilename": "../m-1b.gguf"}, {"rfilename": "m-1b-gpu.gguf"},
        {"rfilename": "m-1b-Qualcomm.gguf"}, {"rfilename": "notes.md"}])";
    const std::vector<std::string> chosen{"m-1b-Q4_K_M.gguf", "m-1b-F16-00001-of-00001.gguf", "sub/M-1B-Q5.GGUF"};
    const struct {
        std::string fields;
        bool kept;
    } repositories[] = {
        {R"("id": "google/m", "pipeline_tag": "text-generation")", true},
        {R"("id": "GOOGLE/m", "pipeline_tag": "text-generation", "gated": " FALSE ")", true},
        {R"("id": "litert-community/m", "tags": ["gguf", "Instruct"], "gated": "")", true},
        {R"("id": "googleai/m", "pipeline_tag": "text-generation")", false},
        {R"("id": "google/m", "pipeline_tag": "text-generation", "gated": "auto")", false},
        {R"("id": "google/m", "pipeline_tag": "text-generation", "private": true)", false},
        {R"("id": "google/m", "pipeline_tag": "feature-extraction")", false},
        {R"("id": "google/functiongemma-m", "pipeline_tag": "text-generation")", false},
        {R"("id": "google/m", "tags": ["vision"])", false},
        {R"("id": "google/m/extra", "pipeline_tag": "text-generation")", false},
    };
    for (const auto& r : repositories) {
        EXPECT_EQ(candidatesOf("[{" + r.fields + ", " + files + "}]"), r.kept ? chosen : std::vector<std::string>{})
            << r.fields;
    }
    EXPECT_EQ(candidatesOf(R"([{"id": "google/m", "pipeline_tag": "text-generation", )" + files + "}]",
                           {"google/m#m-1b-q4_k_m.gguf"}),
              (std::vector<std::string>{"m-1b-F16-00001-of-00001.gguf", "sub/M-1B-Q5.GGUF"}));

    // Mixture-of-experts builds ("26B-A4B": 4 of 26 billion parameters active per token) cannot run here.
    for (const auto& [repository, file] : std::vector<std::pair<std::string, std::string>>{
             {"google/gemma-4-26B-A4B-it-GGUF", "gemma-4-26B-A4B-it-Q4_K_M.gguf"},
             {"litert-community/Qwen3-30B-A3B-GGUF", "Qwen3-30B-A3B-Q4_K_M.gguf"},
             {"google/m", "m-moe-16x1b-Q4_K_M.gguf"},
             {"google/m", "m-8x7b-Q4_K_M.gguf"}}) {
        EXPECT_EQ(candidatesOf(R"([{"id": ")" + repository + R"(", "pipeline_tag": "text-generation", "siblings": [{"rfilename": ")" +
                               file + R"("}]}])"),
                  std::vector<std::string>{})
            << file;
    }
    EXPECT_EQ(candidatesOf(R"([{"id": "google/gemma-4-E4B-it-GGUF", "pipeline_tag": "text-generation", "siblings": [{"rfilename": "gemma-4-E4B-it-Q4_K_M.gguf"}]}])"),
              std::vector<std::string>{"gemma-4-E4B-it-Q4_K_M.gguf"});

    const auto nested = service.rawCandidates(
        ModelDiscoveryService::decodeModelList(R"([{"id": "google/m", "pipeline_tag": "text-generation",
            "siblings": [{"rfilename": "sub dir/M 1B.gguf"}]}])").at(0), {});
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].downloadURL, "https://hub.example/google/m/resolve/main/sub%20dir/M%201B.gguf?download=true");
}

TEST(ModelDiscoveryEstimates, FollowTheParameterCountAndTheRepositorySize) {
    const struct {
        const char* text;
        std::optional<std::int64_t> used;
        std::size_t files;
        std::optional<double> size;
        std::int64_t floor;
    } cases[] = {
        {"google/gemma-3-270m-it x.gguf", std::nullopt, 1, 0.27 * 0.85 + 0.12, 4},
        {"google/m gemma-1b-it-int4.gguf", std::nullopt, 1, 1 * 0.62 + 0.12, 6},
        {"google/m m-4B-Q8_0.gguf", std::nullopt, 1, 4 * 1.05 + 0.12, 8},
        {"google/m model-2bit.gguf", std::nullopt, 1, std::nullopt, 4},
        {"google/m m-7b.gguf", 4LL << 30, 2, 2.0, 10},
        {"google/m m-12B.gguf", 10, 1, 0.1, 12},
    };
    for (const auto& c : cases) {
        const auto size = ModelDiscoveryService::inferredStorageGB(c.text, c.used, c.files);
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.text;
        if (size) {
            EXPECT_NEAR(*size, *c.size, 1e-12) << c.text;
        }
        EXPECT_EQ(ModelDiscoveryService::inferredMinimumMemoryGB(c.text), c.floor) << c.text;
    }
}

TEST(ModelDiscoveryTexts, FitReasonSlugAndDescriptor) {
    const DeviceCapabilitySnapshot mac{16.0, 10.0};
    EXPECT_EQ(ModelDiscoveryService::fit(mac, 8, 2.0), ModelFit::good);
    EXPECT_EQ(ModelDiscoveryService::fit(mac, 15, 2.0), ModelFit::caution);
    EXPECT_EQ(ModelDiscoveryService::fit(mac, 8, 7.5), ModelFit::poor);
    EXPECT_EQ(ModelDiscoveryService::fit({16.0, 5.5}, 8, std::nullopt), ModelFit::caution);
    EXPECT_EQ(ModelDiscoveryService::reason(false, 9.0, 8, ModelFit::poor, mac),
              "No-account public file \xE2\x80\xA2 9.0 GB estimated \xE2\x80\xA2 8 GB RAM floor \xE2\x80\xA2 free 1.0 GB "
              "more before downloading");
    EXPECT_EQ(ModelDiscoveryService::reason(false, 7.5, 8, ModelFit::poor, mac),
              "No-account public file \xE2\x80\xA2 7.5 GB estimated \xE2\x80\xA2 8 GB RAM floor \xE2\x80\xA2 not a good "
              "fit here");
    EXPECT_EQ(ModelDiscoveryService::reason(false, std::nullopt, 4, ModelFit::caution, {8, 5}),
              "No-account public file \xE2\x80\xA2 4 GB RAM floor \xE2\x80\xA2 may work, but close apps first");

    EXPECT_EQ(HardwareModelRecommendation::slug("Google/Gemma-3 270M_it.gguf"), "google-gemma-3-270m-it-gguf");
    EXPECT_EQ(HardwareModelRecommendation::slug("--\xC3\x9Cn\xC3\xAF \xE6\x97\xA5\xE6\x9C\xAC!!"), "\xC3\xBCn\xC3\xAF-\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(ModelDiscoveryService::displayName("google/gemma-3-1b", "x.GGUF"), "gemma 3 1b");

    HardwareModelRecommendation r;
    r.repoID = "google/m";
    r.fileName = "M-1B.gguf";
    r.displayName = "M 1B";
    r.sourceURL = "https://hub.example/google/m";
    r.downloadURL = "https://hub.example/google/m/resolve/main/sub/M-1B.gguf?download=true";
    r.reason = "why";
    const auto d = r.localModelDescriptor();
    EXPECT_EQ(d.id, "discovered-google-m-m-1b-gguf");
    EXPECT_EQ(d.fileName, "M-1B.gguf");
    EXPECT_EQ(d.tagline, "Found for this device. Public download, no account needed.");
    EXPECT_EQ(d.recommendation, "why");
    EXPECT_EQ(d.estimatedStorageGB, 1.0);
    EXPECT_TRUE(d.runtimeSupport.isRunnable());
}

}  // namespace
}  // namespace velmora::models
