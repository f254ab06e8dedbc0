// Hub discovery through the controller: messages, the status line, one run at a time, and
// downloading a recommendation.
#include <gtest/gtest.h>

#include <atomic>

#include "models_test_fixture.h"

namespace velmora::app::test {
namespace {

const char* const kSearchAnswer = R"([
  {"id": "google/gemma-3-1b-it-qat-q4_0-gguf", "gated": false, "private": false, "downloads": 5000, "likes": 20,
   "pipeline_tag": "text-generation", "library_name": "gguf", "tags": ["gguf", "gemma3"],
   "gguf": {"architecture": "gemma3"},
   "siblings": [{"rfilename": "gemma-3-1b-it-q4_0.gguf"}, {"rfilename": "mmproj-model-f16.gguf"}]}
])";
const char* const kTreeAnswer = R"([
  {"type": "file", "size": 134, "path": "gemma-3-1b-it-q4_0.gguf", "lfs": {"size": 1000000000}}
])";
const char* const kRecommendation = "google/gemma-3-1b-it-qat-q4_0-gguf#gemma-3-1b-it-q4_0.gguf";

std::atomic<bool> searchesFail{false};

velmora::test::Reply route(const velmora::test::RecordedRequest& request) {
    const auto& t = request.target;
    if (t.starts_with("/api/models?")) return searchesFail ? velmora::test::Reply(503, "{}") : velmora::test::Reply(200, kSearchAnswer);
    if (t.starts_with("/api/models/google/gemma-3-1b-it-qat-q4_0-gguf/tree/main")) return velmora::test::Reply(200, kTreeAnswer);
    if (t.starts_with("/google/gemma-3-1b-it-qat-q4_0-gguf/resolve/main/gemma-3-1b-it-q4_0.gguf")) {
        velmora::test::Reply file(200, fileBytes(20'000));
        file.contentType = "application/octet-stream";
        return file;
    }
    return velmora::test::Reply(404, "{}");
}

TEST(ModelDiscoveryFacet, RunsOneAtATimeKeepsEarlierResultsOnFailureAndDownloadsARecommendation) {
    searchesFail = false;
    ModelsHome h;
    h.open(route);
    auto& models = h.models();
    EXPECT_EQ(models.hardwareModelDiscoveryStatusLine(),
              QString::fromUtf8("Checks public GGUF files against 16.0 GB RAM \xE2\x80\xA2 100.0 GB free."));

    auto run = models.checkForBetterHardwareModels();
    EXPECT_TRUE(h.model().isCheckingHardwareModelRecommendations());
    EXPECT_TRUE(models.hardwareModelDiscoveryStatusLine().startsWith("Checking public GGUF files against "));
    const auto searchesBefore = h.hub->requestsTo("/api/models?").size();
    runTask(models.checkForBetterHardwareModels());  // a second tap while running changes nothing
    EXPECT_EQ(h.hub->requestsTo("/api/models?").size(), searchesBefore);
    runTask(std::move(run));
    EXPECT_FALSE(h.model().isCheckingHardwareModelRecommendations());
    ASSERT_EQ(models.recommendations().size(), 1u);
    EXPECT_EQ(models.recommendations()[0].id(), kRecommendation);
    EXPECT_EQ(h.model().hardwareModelRecommendationMessage(), "Found 1 new public download to inspect.");
    const auto checkedAt = h.model().hardwareModelRecommendationCheckedAt();
    EXPECT_TRUE(checkedAt.isValid());
    EXPECT_TRUE(models.hardwareModelDiscoveryStatusLine().startsWith("Last checked "));

    searchesFail = true;
    runTask(models.checkForBetterHardwareModels());
    EXPECT_EQ(h.model().hardwareModelRecommendationMessage(), "Hugging Face returned HTTP 503 while checking for model fits.");
    EXPECT_EQ(models.recommendations().size(), 1u);
    EXPECT_EQ(h.model().hardwareModelRecommendationCheckedAt(), checkedAt);
    searchesFail = false;

    const auto recommendation = models.recommendations()[0];
    const auto d = recommendation.localModelDescriptor();
    runTask(models.downloadHardwareModelRecommendation(recommendation));
    EXPECT_TRUE(h.services().localModelStore->installedModelURL(d));
    EXPECT_EQ(h.model().hardwareModelRecommendationMessage().toStdString(),
              d.displayName + " downloaded and selected for local chat.");
    EXPECT_EQ(models.activeLocalModelDescriptor().id, d.id);
    ASSERT_EQ(h.services().localModelStore->customDescriptors().size(), 1u);

    // Installed already: activated again without any network access.
    const auto requests = h.hub->requests().size();
    runTask(models.downloadHardwareModelRecommendation(recommendation));
    EXPECT_EQ(h.hub->requests().size(), requests);
    EXPECT_EQ(h.model().hardwareModelRecommendationMessage().toStdString(), d.displayName + " is selected for local chat.");

    // What the catalog now holds is not offered again.
    runTask(models.checkForBetterHardwareModels());
    EXPECT_TRUE(models.recommendations().empty());
    EXPECT_TRUE(h.model().hardwareModelRecommendations().isEmpty());
    EXPECT_TRUE(h.model().hardwareModelRecommendationMessage().startsWith("No new general-chat GGUF files appeared"));
}

}  // namespace
}  // namespace velmora::app::test
