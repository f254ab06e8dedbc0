#include <gtest/gtest.h>

#include <limits>

#include "app/workspace/background_work_gate.h"
#include "app/workspace/workspace_facet.h"
#include "app_test_fixture.h"

namespace velmora::app::test {
namespace {

TEST(BackgroundWorkGate, Conditions) {
    const BackgroundWorkConditions fit{false, true, false, 100, ThermalState::nominal, false};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        BackgroundWorkConditions conditions;
        bool passes;
    };
    auto with = [&](auto change) {
        auto c = fit;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"automatic work allowed, machine fit", fit, true},
        {"preference off", with([](auto& c) { c.allowsAutomaticBackgroundWork = false; }), false},
        {"user asked, preference off",
         with([](auto& c) { c.allowsAutomaticBackgroundWork = false, c.userRequested = true; }), true},
        {"busy", with([](auto& c) { c.busy = true; }), false},
        {"3.99 GB free", with([](auto& c) { c.availableStorageGB = 3.99; }), false},
        {"4.0 GB free", with([](auto& c) { c.availableStorageGB = 4.0; }), true},
        {"storage unknown", with([&](auto& c) { c.availableStorageGB = nan; }), false},
        {"storage infinite", with([&](auto& c) { c.availableStorageGB = inf; }), false},
        {"fair", with([](auto& c) { c.thermalState = ThermalState::fair; }), true},
        {"serious", with([](auto& c) { c.thermalState = ThermalState::serious; }), false},
        {"critical", with([](auto& c) { c.thermalState = ThermalState::critical; }), false},
        {"low power even when asked", with([](auto& c) { c.lowPowerMode = true, c.userRequested = true; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canStartBackgroundWork(c.conditions), c.passes);
    }
}

TEST(BackgroundWorkGate, ReadsTheControllersBusyFlagsAndTheComposer) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    AppModel& model = workspace->appModel();
    const auto& facet = *model.workspace();
    EXPECT_TRUE(facet.canStartBackgroundWork(true));
    EXPECT_FALSE(facet.canStartBackgroundWork(false));  // automatic work is off by default

    const std::function<void(bool)> flags[] = {
        [&](bool on) { model.setIsSendingMessage(on); },
        [&](bool on) { model.setIsBenchmarkingLocalModel(on); },
        [&](bool on) { model.setIsGeneratingLocalImage(on); },
        [&](bool on) { model.setIsImportingLocalPhotos(on); },
        [&](bool on) { model.setIsImportingLocalChatGPTData(on); },
        [&](bool on) { model.setIsImportingLocalDiscordData(on); },
        [&](bool on) { model.setIsConsolidatingPersonalWorldModel(on); },
    };
    for (const auto& flag : flags) {
        flag(true);
        EXPECT_FALSE(facet.canStartBackgroundWork(true));
        flag(false);
    }
    model.setDraft(" \n ");
    EXPECT_TRUE(facet.canStartBackgroundWork(true));
    model.setDraft("a");
    EXPECT_FALSE(facet.canStartBackgroundWork(true));
    model.setDraft("");
    home.environment->thermal = ThermalState::serious;
    EXPECT_FALSE(facet.canStartBackgroundWork(true));
}

TEST(BackgroundWorkGate, AutomaticWorkPreferenceIsStoredAndRead) {
    AppTestHome home;
    {
        auto workspace = home.makeWorkspace();
        AppModel& model = workspace->appModel();
        EXPECT_FALSE(model.allowsAutomaticBackgroundWork());
        int stops = 0;
        QObject::connect(model.workspace(), &WorkspaceFacet::automaticBackgroundWorkStopped, [&] { ++stops; });
        model.workspace()->setAutomaticBackgroundWorkEnabled(false);  // unchanged: nothing written
        EXPECT_FALSE(home.defaults->boolean(AppModel::automaticWorkKey()).has_value());
        model.workspace()->setAutomaticBackgroundWorkEnabled(true);
        EXPECT_EQ(stops, 0);
        model.workspace()->setAutomaticBackgroundWorkEnabled(false);
        EXPECT_EQ(stops, 1);
        model.workspace()->setAutomaticBackgroundWorkEnabled(true);
    }
    auto workspace = home.makeWorkspace();
    EXPECT_TRUE(workspace->appModel().allowsAutomaticBackgroundWork());
}

}  // namespace
}  // namespace velmora::app::test
