// Activation, runtime settings, benchmark records, model lists and the hub token, through
// the controller.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "app/chat/chat_facet.h"
#include "models_test_fixture.h"
#include "app/display_text.h"
#include "models/local_storage_report.h"
#include "models/model_discovery_service.h"
#include "storage/hugging_face_access_token_store.h"
#include "test_support/comma_locale.h"
#include "vault/local_data_vault_operations.h"

namespace velmora::app::test {
namespace {

using inference::LocalModelDescriptor;
using inference::LocalRuntimePreset;

velmora::test::Reply noHub(const velmora::test::RecordedRequest&) { return velmora::test::Reply(404, "{}"); }

inference::LocalRuntimeSettings settingsOf(const AppModel& model) {
    return *inference::LocalRuntimeSettings::fromJSON(nlohmann::ordered_json::parse(
        QJsonDocument::fromVariant(model.localRuntimeSettings()).toJson().toStdString()));
}

// Published settings travel as JSON numbers: decimals are compared to the last few bits.
void expectSameSettings(const std::optional<inference::LocalRuntimeSettings>& stored, const inference::LocalRuntimeSettings& shown) {
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->backendPreference, shown.backendPreference);
    EXPECT_EQ(stored->contextWindowTokens, shown.contextWindowTokens);
    EXPECT_EQ(stored->maxOutputTokens, shown.maxOutputTokens);
    EXPECT_EQ(stored->topK, shown.topK);
    EXPECT_EQ(stored->cpuPrefillChunkSize, shown.cpuPrefillChunkSize);
    EXPECT_DOUBLE_EQ(stored->temperature, shown.temperature);
    EXPECT_DOUBLE_EQ(stored->topP, shown.topP);
}

class ModelSettings : public ::testing::Test {
protected:
    ModelSettings() {
        h.open(noHub, true);
        h.install(LocalModelDescriptor::qwen3_0_6B());
        h.install(LocalModelDescriptor::gemma31B());
    }
    ModelsHome h;
};

TEST_F(ModelSettings, ActivationLoadsStoredSettingsClampedAndTheChatUsesTheModel) {
    auto& models = h.models();
    const auto& qwen = LocalModelDescriptor::qwen3_0_6B();
    inference::LocalRuntimeSettings stored;
    stored.contextWindowTokens = 3000;  // range 2048...4096 in steps of 256: 3072
    stored.temperature = 0.73;
    stored.topP = 0.953;
    stored.backendPreference = inference::LocalRuntimeBackendPreference::gpuOnly;  // not allowed here
    h.services().localRuntimeSettingsStore->save(stored, qwen.id);
    h.model().setErrorMessage("old");

    models.activateLocalModel(qwen);
    EXPECT_EQ(models.activeLocalModelDescriptor().id, qwen.id);
    EXPECT_EQ(h.model().localModelStatus().value("modelID").toString().toStdString(), qwen.id);
    EXPECT_EQ(h.model().chat()->state().activeDescriptor().id, qwen.id) << "private turns use the activated model";
    EXPECT_TRUE(h.model().errorMessage().isNull());
    const auto s = settingsOf(h.model());
    EXPECT_EQ(s.contextWindowTokens, 3072);
    EXPECT_DOUBLE_EQ(s.temperature, 0.75);
    EXPECT_DOUBLE_EQ(s.topP, 0.95);
    EXPECT_EQ(s.backendPreference, inference::LocalRuntimeBackendPreference::automatic);
    expectSameSettings(h.services().localRuntimeSettingsStore->load(qwen.id), s);  // saved back once clamped

    // A model that is not installed, or cannot run here, is not activated.
    models.activateLocalModel(LocalModelDescriptor::gemma4E2B());
    auto external = LocalModelDescriptor::gemma31B();
    external.runtimeSupport = inference::LocalModelRuntimeSupport::externalWebRuntime("Web only.", "Open the web app.");
    models.activateLocalModel(external);
    EXPECT_EQ(models.activeLocalModelDescriptor().id, qwen.id);
}

TEST_F(ModelSettings, EditsAreClampedAndAnEditThatChangesNothingKeepsTheRecoveryNote) {
    auto& models = h.models();
    models.activateLocalModel(LocalModelDescriptor::qwen3_0_6B());
    const struct {
        const char* field;
        double value;
        double expected;
    } cases[] = {
        {"temperature", 0.73, 0.75}, {"temperature", 1.5, 1.2},  {"topP", 0.953, 0.95},     {"topP", 1.7, 1.0},
        {"topK", 500, 128},          {"maxOutputTokens", 100, 256}, {"contextWindowTokens", 9000, 4096},
    };
    for (const auto& c : cases) {
        models.setRuntimeValue(c.field, c.value);
        const auto json = settingsOf(h.model()).toJSON();
        EXPECT_DOUBLE_EQ(json.at(c.field).get<double>(), c.expected) << c.field << " " << c.value;
    }
    EXPECT_TRUE(models.localRuntimeSettingsSummary().startsWith(QString::fromUtf8("Custom \xE2\x80\xA2 ")));
    EXPECT_EQ(models.runtimePresetHeadline(), "Custom tuning active");

    h.model().setErrorMessage("keep me");
    models.setRuntimeValue("temperature", 1.19);  // clamps to what is in force already
    EXPECT_EQ(h.model().errorMessage(), "keep me");

    models.applyRuntimePreset(LocalRuntimePreset::balanced);
    EXPECT_TRUE(h.model().errorMessage().isNull());
    EXPECT_TRUE(models.localRuntimeSettingsSummary().startsWith(QString::fromUtf8("Balanced \xE2\x80\xA2 ")));
    EXPECT_EQ(models.runtimePresetHeadline(), "Balanced active");
    expectSameSettings(h.services().localRuntimeSettingsStore->load(LocalModelDescriptor::qwen3_0_6B().id),
                       settingsOf(h.model()));
    EXPECT_EQ(models.runtimeGuardrailSummary().toStdString(),
              "Qwen3 0.6B is capped on this computer at 4096 context and 1024 reply tokens.");
}

TEST_F(ModelSettings, BenchmarkRunsAreRecordedAndDriveTheAdvice) {
    auto& models = h.models();
    models.activateLocalModel(LocalModelDescriptor::qwen3_0_6B());
    const auto id = LocalModelDescriptor::qwen3_0_6B().id;
    // The stub service exits at once: the check fails, and the failure is recorded and shown.
    runTask(models.benchmarkActiveLocalModel());
    EXPECT_FALSE(h.model().isBenchmarkingLocalModel());
    const auto records = h.services().localModelBenchmarkStore->loadAll();
    ASSERT_TRUE(records.contains(id));
    EXPECT_EQ(records.at(id).failureCount, 1);
    EXPECT_EQ(records.at(id).successCount, 0);
    EXPECT_FALSE(h.model().errorMessage().isEmpty());
    EXPECT_EQ(records.at(id).lastError, h.model().errorMessage().toStdString());
    EXPECT_TRUE(h.model().modelBenchmarks().contains(QString::fromStdString(id)));
    EXPECT_FALSE(models.hasVerifiedLocalReply());

    models.recordBenchmarkFailure(id, "again", std::string("Balanced mode"));
    EXPECT_EQ(models.benchmarkHighlights(), (QStringList{"Balanced mode", "2 failures"}));
    EXPECT_TRUE(models.runtimeTuningAdvice().startsWith("This computer has seen more failed than successful starts for"));

    // A passed check under the settings in force verifies them until a later failure.
    auto all = h.services().localModelBenchmarkStore->loadAll();
    all[id].recordPassedCheck("Qwen", settingsOf(h.model()).summary(), 1.0, 2.0,
                              inference::referenceDate(std::chrono::system_clock::now()));
    h.services().localModelBenchmarkStore->saveAll(all);
    EXPECT_TRUE(models.hasVerifiedLocalReply());
    models.recordBenchmarkFailure(id, "late", std::nullopt);
    EXPECT_FALSE(models.hasVerifiedLocalReply());

    // A reply the user received under the settings in force counts as well: the chat stops
    // asking for a check once the model has answered.
    all = h.services().localModelBenchmarkStore->loadAll();
    all[id].recordSuccess("Qwen", settingsOf(h.model()).summary(), 1.0, 2.0,
                          inference::referenceDate(std::chrono::system_clock::now()) + 1);
    h.services().localModelBenchmarkStore->saveAll(all);
    EXPECT_TRUE(models.hasVerifiedLocalReply());
    all[id].recordSuccess("Qwen", "Other settings", 1.0, 2.0, inference::referenceDate(std::chrono::system_clock::now()) + 2);
    h.services().localModelBenchmarkStore->saveAll(all);
    EXPECT_FALSE(models.hasVerifiedLocalReply()) << "a reply under other settings";
}

TEST_F(ModelSettings, ListsFitTextsAndTheFallbackModel) {
    auto& models = h.models();
    h.home.environment->memoryBytes = 16ull << 30;
    h.home.environment->storageGB = 120.44;
    models.refreshLocalModelStatus();
    EXPECT_EQ(models.deviceCapabilityLabel(), QString::fromUtf8("16.0 GB RAM \xE2\x80\xA2 120.4 GB free"));

    const auto selectable = models.selectableLocalModels();
    const auto unavailable = models.unavailableLocalModels();
    EXPECT_EQ(selectable.size() + unavailable.size(), models.combinedCatalog().size());
    for (const auto& d : models.officialIOSLocalModels()) {
        EXPECT_EQ(d.runtimeSupport.kind(), inference::LocalModelRuntimeSupport::Kind::supportedOnIOS);
    }
    const auto chatList = models.localChatDownloadModels();
    if (LocalModelDescriptor::recommended().runtimeSupport.isRunnable()) {
        ASSERT_FALSE(chatList.empty());
        EXPECT_EQ(chatList.front(), LocalModelDescriptor::recommended());
    }
    EXPECT_EQ(chatList.size(), selectable.size());

    // Fit: good with 1.5 GB of memory and 1 GB of storage to spare beyond the file plus 3 GB.
    auto d = LocalModelDescriptor::qwen3_0_6B();
    d.minimumMemoryGB = 15;
    d.estimatedStorageGB = 1;
    EXPECT_EQ(models.fit(d), inference::ModelFit::caution);
    d.minimumMemoryGB = 4;
    EXPECT_EQ(models.fit(d), inference::ModelFit::good);
    d.estimatedStorageGB = 118;
    EXPECT_EQ(models.fit(d), inference::ModelFit::poor);
    EXPECT_EQ(models.fitBadge(QString::fromStdString(LocalModelDescriptor::qwen3_0_6B().id)), "Good fit");

    // Two installed models: the other one is the fallback; with one left there is none.
    models.activateLocalModel(LocalModelDescriptor::gemma31B());
    ASSERT_EQ(models.installedSelectableLocalModels().size(), 2u);
    EXPECT_EQ(models.recommendedFallbackLocalModel()->id, LocalModelDescriptor::qwen3_0_6B().id);
    EXPECT_EQ(models.recommendedFallbackButtonTitle().toStdString(),
              "Switch to " + LocalModelDescriptor::qwen3_0_6B().compactDisplayName());
    models.deleteLocalModel(LocalModelDescriptor::qwen3_0_6B());
    EXPECT_FALSE(models.recommendedFallbackLocalModel());
    EXPECT_EQ(models.recommendedFallbackButtonTitle(), "Switch model");
}

TEST_F(ModelSettings, TheHubTokenIsCleanedCheckedAndKeptOnlyInTheKeychain) {
    const struct {
        const char* pasted;
        const char* normalized;
    } texts[] = {
        {"  Bearer hf_abc  \n", "hf_abc"},
        {"BEARER\thf_abc", "BEARER\thf_abc"},
        {"'hf_abc'", "hf_abc"},
        {"\"`hf_abc`\"", "hf_abc"},
        {"\"Bearer hf_abc\"", "Bearer hf_abc"},
    };
    for (const auto& t : texts) EXPECT_EQ(ModelsFacet::normalizedHuggingFaceToken(t.pasted), t.normalized) << t.pasted;
    EXPECT_TRUE(ModelsFacet::looksLikeHuggingFaceToken("hf_abcdefghijklmnopq"));
    EXPECT_FALSE(ModelsFacet::looksLikeHuggingFaceToken("hf_abcdefghijklmnop")) << "19 characters";
    EXPECT_FALSE(ModelsFacet::looksLikeHuggingFaceToken("hf_abcdefghij-lmnopq"));
    EXPECT_FALSE(ModelsFacet::looksLikeHuggingFaceToken("HF_abcdefghijklmnopq"));

    auto& models = h.models();
    models.saveHuggingFaceAccessToken("   ");
    EXPECT_EQ(h.model().errorMessage(), "Paste the token from Hugging Face first. It should start with hf_.");
    models.saveHuggingFaceAccessToken("hf_short");
    // The token page of the hub in use (here the local one).
    EXPECT_EQ(h.model().errorMessage().toStdString(),
              "That does not look like a Hugging Face token. Use a read token from " + h.url("/settings/tokens") +
                  "; it should start with hf_.");
    EXPECT_FALSE(h.model().hasHuggingFaceAccessToken());

    // A public model needs no check; a gated one reads needsToken without a token.
    auto gated = LocalModelDescriptor::gemma3nE2B();
    runTask(models.refreshModelAccess(LocalModelDescriptor::qwen3_0_6B(), true));
    EXPECT_EQ(models.accessState(LocalModelDescriptor::qwen3_0_6B()), ModelAccessState::notRequired);
    EXPECT_EQ(models.accessState(gated), ModelAccessState::needsToken);
    EXPECT_TRUE(h.hub->requests().empty());

    // A failing keychain keeps the flag as the keychain has it and shows the store's error.
    h.home.keychain->setFailure(-25293);
    models.saveHuggingFaceAccessToken("Bearer hf_abcdefghijklmnopq");
    EXPECT_FALSE(h.model().hasHuggingFaceAccessToken());
    EXPECT_FALSE(h.model().errorMessage().isEmpty());
    h.home.keychain->setFailure(std::nullopt);

    // Clearing when nothing is stored succeeds and empties the table.
    models.clearHuggingFaceAccessToken();
    EXPECT_TRUE(h.model().errorMessage().isNull());
    EXPECT_FALSE(h.model().hasHuggingFaceAccessToken());
    EXPECT_TRUE(h.model().modelAccessStates().isEmpty());
}

}  // namespace
}  // namespace velmora::app::test

namespace velmora::app::test {
namespace {

// A model file copied into the models folder by hand shows in the lists without a restart, both
// in a new model folder and in one that was already there (empty) when the workspace opened.
TEST(ModelsFolderWatch, AFilePlacedByHandIsSeenWithoutARestart) {
    ModelsHome h;
    const auto& gemma = LocalModelDescriptor::gemma3270M();
    const auto& qwen = LocalModelDescriptor::qwen3_0_6B();
    std::filesystem::create_directories(h.home.folder / "models" / "Models" / qwen.id);
    h.open(noHub, true);
    const auto listed = [&](const std::string& id) {
        for (const auto& row : h.models().installedSelectableLocalModelsList()) {
            if (row.toMap().value("id").toString().toStdString() == id) return true;
        }
        return false;
    };
    int announced = 0;
    QObject::connect(h.model().models(), &ModelsFacet::modelStateChanged, [&] { ++announced; });
    ASSERT_FALSE(listed(gemma.id));

    h.install(gemma);
    EXPECT_TRUE(waitUntil([&] { return announced > 0 && listed(gemma.id); }));
    announced = 0;
    h.install(qwen);
    EXPECT_TRUE(waitUntil([&] { return announced > 0 && listed(qwen.id); }));
}

// On a German desktop Qt sets the C library's locale from the environment, and its number
// conversions then write and read a comma. Every figure the program writes or reads itself keeps
// the point, so one page reads one way.
TEST_F(ModelSettings, FiguresReadTheSameOnADesktopThatWritesDecimalsWithAComma) {
    velmora::test::ScopedCommaLocale german;
    SKIP_WITHOUT_COMMA_LOCALE(german);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto& models = h.models();
    h.home.environment->memoryBytes = 16ull << 30;
    h.home.environment->storageGB = 120.44;
    models.refreshLocalModelStatus();
    EXPECT_EQ(models.deviceCapabilityLabel(), QString::fromUtf8("16.0 GB RAM \xE2\x80\xA2 120.4 GB free"));

    const auto id = LocalModelDescriptor::qwen3_0_6B().id;
    auto all = h.services().localModelBenchmarkStore->loadAll();
    all[id].recordSuccess("Qwen", settingsOf(h.model()).summary(), 0.14, 2.5, inference::referenceDate(std::chrono::system_clock::now()));
    h.services().localModelBenchmarkStore->saveAll(all);
    EXPECT_TRUE(models.benchmarkHighlights().contains("TTFT 0.1s")) << models.benchmarkHighlights().join("|").toStdString();
    EXPECT_EQ(all[id].performanceSummary(), "Avg TTFT 0.1s \u2022 Avg total 2.5s \u2022 1 good run");

    // A name's "1.5B" is one and a half billion parameters, not one.
    EXPECT_EQ(models::ModelDiscoveryService::parameterCountBillions("gemma-4-1.5B-it-Q4_0.gguf"), 1.5);
    EXPECT_EQ(models::ModelDiscoveryService::reason(false, 1.25, 6, inference::ModelFit::good, {16, 100}),
              "No-account public file \u2022 1.2 GB estimated \u2022 6 GB RAM floor \u2022 fits this hardware with headroom");
    const models::LocalModelStorageBlock block{LocalModelDescriptor::qwen3_0_6B(), 4.25, 1.5};
    EXPECT_EQ(block.shortMessage(), "Need 4.2 GB; this computer has 1.5 GB free.");
    EXPECT_EQ(vault::formatFileByteCount(1'500'000), "1.5 MB");
    EXPECT_EQ(fileSizeText(2'340'000), "2.3 MB");
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace velmora::app::test
