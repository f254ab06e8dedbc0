#include "inference/local_runtime_settings_store.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace velmora::inference {
namespace {
using B = LocalRuntimeBackendPreference;

struct SettingsStoreFixture {
    test::TempFolder folder;
    std::shared_ptr<platform::UserDefaults> defaults =
        std::make_shared<platform::UserDefaults>(folder / "defaults.json");
    LocalRuntimeSettingsStore store{defaults};

    nlohmann::ordered_json stored(const std::string& key) const {
        return nlohmann::ordered_json::parse(defaults->data(key).value());
    }
};

TEST(LocalRuntimeSettingsStore, SavesNormalizedSettingsPerModelAndMirrorsTheLastOne) {
    SettingsStoreFixture f;
    f.store.save(LocalRuntimeSettings{B::cpuOnly, 3000, 1024, 0.7, 0, 0.95, 1024}, "gemma-4-e2b");
    const LocalRuntimeSettings normalized{B::cpuOnly, 3072, 1024, 0.7000000000000001, 1, 0.95, 1024};
    EXPECT_EQ(f.store.load("gemma-4-e2b"), normalized);
    EXPECT_EQ(f.stored(LocalRuntimeSettingsStore::byModelKey())["gemma-4-e2b"]["temperature"].dump(),
              "0.7000000000000001");
    EXPECT_EQ(f.stored(LocalRuntimeSettingsStore::byModelKey())["gemma-4-e2b"]["contextWindowTokens"], 3072);

    const LocalRuntimeSettings b{B::automatic, 4096, 512, 0.8, 64, 0.9, 256};
    f.store.save(b, "qwen3-0.6b");
    EXPECT_EQ(f.store.loadLegacy(), b) << "the single value holds the last save";
    EXPECT_EQ(f.store.load("gemma-4-e2b"), normalized);
    EXPECT_EQ(f.store.load("phi-4-mini-q8"), std::nullopt) << "no entry even though the single value exists";

    LocalRuntimeSettingsStore other{std::make_shared<platform::UserDefaults>(f.folder / "defaults.json")};
    EXPECT_EQ(other.load("qwen3-0.6b"), b) << "nothing is kept in memory";
}

TEST(LocalRuntimeSettingsStore, OneUnreadableEntryLeavesTheOthersReadableAndIsKeptOnSave) {
    SettingsStoreFixture f;
    f.defaults->setData(LocalRuntimeSettingsStore::byModelKey(), R"({
        "gemma-4-e2b": {"backendPreference": "cpuOnly", "contextWindowTokens": 4096, "maxOutputTokens": 1024,
                        "temperature": 0.9, "topK": 96, "topP": 0.98, "cpuPrefillChunkSize": 1024},
        "future-model": {"backendPreference": "neuralEngine", "contextWindowTokens": 4096, "maxOutputTokens": 1024,
                         "temperature": 0.9, "topK": 96, "topP": 0.98, "cpuPrefillChunkSize": 1024}})");
    EXPECT_EQ(f.store.load("future-model"), std::nullopt);
    ASSERT_TRUE(f.store.load("gemma-4-e2b"));
    EXPECT_EQ(f.store.load("gemma-4-e2b")->topK, 96);

    f.store.save(LocalRuntimeSettings{}, "qwen3-0.6b");
    const auto map = f.stored(LocalRuntimeSettingsStore::byModelKey());
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map["future-model"]["backendPreference"], "neuralEngine");
    EXPECT_EQ(f.store.load("gemma-4-e2b")->topK, 96);
}

TEST(LocalRuntimeSettingsStore, UnreadableDataReadsAsNothingStored) {
    const char* texts[] = {"not json", "[1,2]", "\"text\"", "{\"a\": 1}"};
    for (const char* text : texts) {
        SettingsStoreFixture f;
        f.defaults->setData(LocalRuntimeSettingsStore::byModelKey(), text);
        f.defaults->setData(LocalRuntimeSettingsStore::legacyKey(), text);
        EXPECT_EQ(f.store.load("a"), std::nullopt) << text;
        EXPECT_EQ(f.store.loadLegacy(), std::nullopt) << text;
        f.store.save(LocalRuntimeSettings{}, "b");
        EXPECT_EQ(f.store.load("b"), LocalRuntimeSettings{}.normalized()) << text;
    }
}

TEST(LocalRuntimeSettingsStore, ALegacyRecordIsNormalizedWhenRead) {
    SettingsStoreFixture f;
    f.defaults->setData(LocalRuntimeSettingsStore::legacyKey(),
                        R"({"backendPreference":"gpuOnly","contextWindowTokens":3000,"maxOutputTokens":100,)"
                        R"("temperature":0.7,"topK":0,"topP":0.95,"cpuPrefillChunkSize":256})");
    EXPECT_EQ(f.store.loadLegacy(), (LocalRuntimeSettings{B::gpuOnly, 3072, 128, 0.7000000000000001, 1, 0.95, 256}));
}

}  // namespace
}  // namespace velmora::inference
