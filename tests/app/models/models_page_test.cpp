// What the models facet hands the Models page: its rows, the hub's pages and the private-chat
// step.
#include <gtest/gtest.h>

#include "app/chat/chat_facet.h"
#include "models_test_fixture.h"

namespace velmora::app::test {
namespace {

using inference::LocalModelDescriptor;

struct ModelsPage : ::testing::Test {
    ModelsPage() {
        h.open([](const velmora::test::RecordedRequest&) { return velmora::test::Reply(404, "{}"); }, true);
        h.models().setUrlOpener([this](const std::string& url) { opened.push_back(url); });
    }
    ModelsHome h;
    std::vector<std::string> opened;
};

TEST_F(ModelsPage, RowsCarryEachModelsStateBesideItsDescriptor) {
    const auto& recommended = LocalModelDescriptor::recommended();
    auto rows = h.models().chatModelRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().toMap().value("id").toString().toStdString(), recommended.id) << "the recommended model first";
    auto first = rows.front().toMap();
    EXPECT_FALSE(first.value("installed").toBool());
    EXPECT_FALSE(first.value("active").toBool());
    EXPECT_EQ(first.value("transfer").toMap().value("state").toString(), "idle");
    EXPECT_EQ(first.value("access").toMap().value("state").toString(), "notRequired");
    EXPECT_TRUE(first.value("supportsDirectDownload").toBool());
    EXPECT_FALSE(h.models().isLocalModelReady());
    const auto gated = h.models().modelRow(LocalModelDescriptor::gemma3nE2B());
    EXPECT_EQ(gated.value("access").toMap().value("state").toString(), "needsToken");

    h.install(recommended);
    h.models().activateLocalModel(recommended);
    first = h.models().chatModelRows().front().toMap();
    EXPECT_TRUE(first.value("installed").toBool());
    EXPECT_TRUE(first.value("active").toBool());
    EXPECT_TRUE(h.models().isLocalModelReady());
    EXPECT_EQ(h.models().activeModelRow().value("id").toString().toStdString(), recommended.id);
    EXPECT_FALSE(h.models().matchingRuntimePreset().isNull());

    models::HardwareModelRecommendation found;
    found.repoID = "google/a-gguf";
    found.fileName = "a-Q4_K_M.gguf";
    found.displayName = "A";
    found.sourceURL = h.url("/google/a-gguf");
    found.downloadURL = h.url("/google/a-gguf/resolve/main/a-Q4_K_M.gguf?download=true");
    found.fit = inference::ModelFit::caution;
    h.models().publishRecommendations({found});
    const auto discovered = h.models().discoveryRows();
    ASSERT_EQ(discovered.size(), 1);
    const auto row = discovered.front().toMap();
    EXPECT_EQ(row.value("fit").toString(), "caution");
    EXPECT_FALSE(row.contains("estimatedStorageGB")) << "an unknown size stays unknown";
    EXPECT_FALSE(row.value("model").toMap().value("installed").toBool());
    EXPECT_EQ(h.model().hardwareModelRecommendations().size(), 1);
}

TEST_F(ModelsPage, PagesOpenOnTheHubInUseAndOnlyOverHttps) {
    EXPECT_EQ(h.models().huggingFaceTokensURL().toStdString(), h.url("/settings/tokens"));
    EXPECT_EQ(h.models().accessTokenPrefix(), "hf_");
    EXPECT_EQ(h.models().officialGemmaSourceURL().toStdString().rfind(h.hub->baseURL(), 0), 0u);
    h.models().openModelPage(QString::fromStdString(LocalModelDescriptor::gemma3nE2B().id));
    h.models().openWebPage("http://example.com/");
    h.models().openWebPage("file:///etc/passwd");
    h.models().openWebPage("https://music.velmora.app/");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].rfind(h.hub->baseURL() + "/", 0), 0u) << opened[0] << ": the model page on the hub in use";
    EXPECT_EQ(opened[1], "https://music.velmora.app/");
    EXPECT_EQ(ModelsFacet::normalizedToken("  Bearer \"hf_abc\"\n").toStdString(), "hf_abc");
}

TEST_F(ModelsPage, ThePrivateChatStepOpensThePrivateLaneOnTheChatTab) {
    h.model().setSelectedTab(AppModel::SignedInTab::models);
    h.model().setSelectedConversationSource("VELMORA");
    runTask(h.models().openPrivateChat());
    EXPECT_EQ(h.model().selectedTab(), AppModel::SignedInTab::chat);
    EXPECT_EQ(h.model().selectedConversationSource(), "PRIVATE_TOLVA");
}

TEST_F(ModelsPage, CreativityIsHeldToItsScale) {
    h.install(LocalModelDescriptor::recommended());
    h.models().activateLocalModel(LocalModelDescriptor::recommended());
    h.models().setCreativity(3.0);
    const auto high = h.models().localRuntimeSettingsValue();
    h.models().setCreativity(1.0);
    EXPECT_EQ(h.models().localRuntimeSettingsValue(), high);
    h.models().setCreativity(-2.0);
    EXPECT_DOUBLE_EQ(h.models().localRuntimeSettingsValue().topP, 0.82);
    EXPECT_EQ(h.models().localRuntimeSettingsValue().topK, 24);
}

}  // namespace
}  // namespace velmora::app::test
