#include "assistant/personalization_settings.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/user_defaults.h"
#include "test_support/temp_folder.h"

namespace velmora::assistant {
namespace {

TEST(PersonalizationSettingsStore, KeepsEveryStoredSwitchThatReads) {
    test::TempFolder folder;
    platform::UserDefaults defaults{folder / "defaults.json"};
    PersonalizationSettingsStore store{defaults};
    EXPECT_EQ(PersonalizationSettingsStore::key(), "app.velmora.VelmoraLocal.personalization-settings");

    PersonalizationSettings memoriesOff;
    memoriesOff.includeMemories = false;
    PersonalizationSettings twoOff = memoriesOff;
    twoOff.includeChatGPTTopics = false;

    struct Case {
        const char* name;
        std::optional<std::string> data;
        PersonalizationSettings expected;
    };
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, {}},
        {"all seven keys", R"({"includeTraits":true,"includeMemories":false,"includeConnectedSources":true,
           "includeLifeThreads":true,"includeRecentSoloThread":true,"includeChatGPTTopics":true,
           "includeChatGPTCustomInstructions":true})",
         memoriesOff},
        // Written before the topics switch existed: the stored opt-outs stay off.
        {"a key missing", R"({"includeTraits":true,"includeMemories":false,"includeConnectedSources":true,
           "includeLifeThreads":true,"includeRecentSoloThread":true,"includeChatGPTCustomInstructions":true})",
         memoriesOff},
        {"a switch stored as a string", R"({"includeMemories":false,"includeChatGPTTopics":"false"})", memoriesOff},
        {"only switches that read", R"({"includeMemories":false,"includeChatGPTTopics":false,"extra":1})", twoOff},
        {"not JSON", "{{{", {}},
        {"not an object", "[false]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(PersonalizationSettingsStore::key());
        if (c.data) defaults.setData(PersonalizationSettingsStore::key(), *c.data);
        EXPECT_EQ(store.load(), c.expected);
    }
}

TEST(PersonalizationSettingsStore, SaveThenLoadRoundTripsEveryCombination) {
    test::TempFolder folder;
    platform::UserDefaults defaults{folder / "defaults.json"};
    PersonalizationSettingsStore store{defaults};
    for (int bits = 0; bits < 128; ++bits) {
        PersonalizationSettings s;
        s.includeTraits = bits & 1;
        s.includeMemories = bits & 2;
        s.includeConnectedSources = bits & 4;
        s.includeLifeThreads = bits & 8;
        s.includeRecentSoloThread = bits & 16;
        s.includeChatGPTTopics = bits & 32;
        s.includeChatGPTCustomInstructions = bits & 64;
        ASSERT_TRUE(store.save(s));
        ASSERT_EQ(store.load(), s) << bits;
    }
}

TEST(PersonalizationSettingsStore, SaveReportsAFailedWriteAndKeepsTheOldValue) {
    test::TempFolder folder;
    { std::ofstream(folder / "blocker") << "x"; }
    platform::UserDefaults defaults{folder / "blocker" / "defaults.json"};
    PersonalizationSettingsStore store{defaults};
    PersonalizationSettings off;
    off.includeMemories = false;
    EXPECT_FALSE(store.save(off));
    EXPECT_EQ(store.load(), PersonalizationSettings{});
}

}  // namespace
}  // namespace velmora::assistant
