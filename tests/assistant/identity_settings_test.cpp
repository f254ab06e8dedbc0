#include "assistant/identity_settings.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/user_defaults.h"
#include "test_support/temp_folder.h"

namespace velmora::assistant {
namespace {

struct IdentityStoreFixture : ::testing::Test {
    test::TempFolder folder;
    platform::UserDefaults defaults{folder / "defaults.json"};
    AssistantIdentitySettingsStore store{defaults};
};

TEST_F(IdentityStoreFixture, LoadReadsOnlyCompleteExactRecords) {
    const AssistantIdentitySettings fallback{};
    struct Case {
        const char* name;
        std::optional<nlohmann::ordered_json> stored;  // nullopt: nothing stored
        bool asData;
        AssistantIdentitySettings expected;
    };
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, true, fallback},
        {"lore and deep", nlohmann::ordered_json{{"resident", "tolva"}, {"mode", "lore"}, {"memoryPolicy", "deep"}},
         true, {AssistantResident::tolva, AssistantMode::lore, AssistantMemoryPolicy::deep}},
        {"unknown mode drops the whole record",
         nlohmann::ordered_json{{"resident", "tolva"}, {"mode", "flirty"}, {"memoryPolicy", "deep"}}, true, fallback},
        {"capitalised mode is not a value",
         nlohmann::ordered_json{{"resident", "tolva"}, {"mode", "Lore"}, {"memoryPolicy", "deep"}}, true, fallback},
        {"missing resident", nlohmann::ordered_json{{"mode", "lore"}, {"memoryPolicy", "deep"}}, true, fallback},
        {"a plain string, not data", nlohmann::ordered_json("lore"), false, fallback},
        {"a number, not data", nlohmann::ordered_json(7), false, fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(AssistantIdentitySettingsStore::kKey);
        if (c.stored) {
            if (c.asData)
                defaults.setData(AssistantIdentitySettingsStore::kKey, c.stored->dump());
            else
                defaults.set(AssistantIdentitySettingsStore::kKey, *c.stored);
        }
        EXPECT_EQ(store.load(), c.expected);
    }
}

TEST_F(IdentityStoreFixture, SaveThenLoadRoundTripsEveryCombination) {
    for (auto mode : kAllModes)
        for (auto policy : kAllMemoryPolicies) {
            const AssistantIdentitySettings settings{AssistantResident::tolva, mode, policy};
            ASSERT_TRUE(store.save(settings));
            EXPECT_EQ(store.load(), settings);
            // A second store over the same file sees it too: nothing is cached.
            platform::UserDefaults reread{folder / "defaults.json"};
            EXPECT_EQ(AssistantIdentitySettingsStore(reread).load(), settings);
        }
    const auto stored = defaults.data(AssistantIdentitySettingsStore::kKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, R"({"resident":"tolva","mode":"lore","memoryPolicy":"deep"})");
}

TEST(IdentityStoreFailure, SaveReportsAnUnwritablePreferencesFile) {
    test::TempFolder folder;
    // The preferences' folder is a regular file, so nothing can be written beneath it.
    { std::ofstream(folder / "blocker") << "x"; }
    platform::UserDefaults defaults{folder / "blocker" / "defaults.json"};
    AssistantIdentitySettingsStore store{defaults};
    EXPECT_FALSE(store.save({AssistantResident::tolva, AssistantMode::lore, AssistantMemoryPolicy::deep}));
    EXPECT_EQ(store.load(), AssistantIdentitySettings{});
}

TEST(IdentityTexts, PromptLinesHaveTheirFixedCounts) {
    EXPECT_EQ(promptInstructions(AssistantResident::tolva).size(), 8u);
    for (auto mode : kAllModes) EXPECT_EQ(promptInstructions(mode).size(), 2u);
    for (auto policy : kAllMemoryPolicies) EXPECT_EQ(promptInstructions(policy).size(), 4u);
    EXPECT_EQ(promptInstructions(AssistantMode::companion)[1],
              "Match the user's energy exactly \u2014 if they are light, be light. If they go deep, go deep with them.");
    EXPECT_EQ(subtitle(AssistantMemoryPolicy::deep), "Hold the longer emotional arc");
}

}  // namespace
}  // namespace velmora::assistant
