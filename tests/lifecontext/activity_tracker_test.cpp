#include <gtest/gtest.h>

#include <atomic>

#include "fixture_files.h"
#include "lifecontext/life_context_builder.h"
#include "test_support/temp_folder.h"
#include "tracker_fakes.h"

namespace velmora::lifecontext {
namespace {

using test::app;
using test::utc;

TEST(ActivityTracker, SpansFromTheWindowSourceReachTheLedgerAndTheSource) {
    velmora::test::TempFolder folder;
    test::TrackerRig rig(folder.path());
    rig.windows->front = app("Editor", "org.editor");
    rig.tracker->start("owner-1");
    EXPECT_EQ(rig.timer->interval, std::chrono::seconds(60));
    rig.tick();                                      // 60 s of Editor
    rig.advance(30);
    rig.windows->activate(app("Terminal"));          // 30 more s of Editor
    rig.advance(0.5);
    rig.windows->activate(app("Files", "org.files")); // too short to count
    rig.advance(20);
    rig.windows->activate(app("Velmora", "app.velmora.VelmoraLocal"));  // 20 s of Files; our own time never counts
    rig.advance(100);
    rig.windows->activate(app("Other Editor", "org.editor"));
    rig.advance(45);
    rig.tracker->stop();
    EXPECT_FALSE(rig.tracker->activeOwnerKey());
    EXPECT_FALSE(rig.timer->action);
    const auto entries = rig.tracker->loadLedger("owner-1");
    const std::vector<LocalActivityContextEntry> expected{{"2026-03-12", "Editor", std::string("org.editor"), 135},
                                                          {"2026-03-12", "Files", std::string("org.files"), 20}};
    EXPECT_EQ(entries, expected);
    const auto source = builder::activitySource(entries, *rig.now);
    // Files (20 s) is under the source's 30-second floor.
    EXPECT_EQ(source.summary, "2m observed across 1 app over 1 day. No URLs, window titles, keystrokes, or screenshots "
                              "are collected.");
    EXPECT_TRUE(std::filesystem::exists(rig.tracker->encryptedLedgerURL("owner-1")));
    EXPECT_EQ(rig.tracker->encryptedLedgerURL("owner-1").filename().string().rfind("activity-", 0), 0u);
}

TEST(ActivityTracker, DaysIdentityRetentionAndSleep) {
    velmora::test::TempFolder folder;
    test::TrackerRig rig(folder.path());
    *rig.now = utc(2026, 3, 12, 23, 59, 50);
    rig.tracker->saveLedger({{"2026-02-09", "Old", std::nullopt, 100}, {"2026-02-10", "Kept", std::nullopt, 100}}, "o");
    rig.windows->front = app("Same Name", "a.one");
    rig.tracker->start("o");
    rig.advance(50);  // crosses midnight: all 50 s belong to the day the span started
    rig.windows->activate(app("Same Name", "a.two"));
    rig.advance(40);
    rig.windows->activate(std::nullopt);  // nothing in front: no new span
    rig.advance(600);
    rig.tracker->checkpoint();
    rig.windows->activate(app("Sleeper"));
    rig.advance(8 * 3600);  // the machine slept with Sleeper in front
    rig.tick();
    // start() for the owner already tracked keeps the running span.
    rig.advance(10);
    rig.tracker->start("o");
    rig.tick();
    rig.tracker->stop();
    const auto entries = rig.tracker->loadLedger("o");
    const std::vector<LocalActivityContextEntry> expected{
        {"2026-02-10", "Kept", std::nullopt, 100},
        {"2026-03-12", "Same Name", std::string("a.one"), 50},
        {"2026-03-13", "Same Name", std::string("a.two"), 40},
    };
    ASSERT_EQ(entries.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i], expected[i]);
    // The eight hours asleep count as one capped span, then 70 s awake.
    EXPECT_EQ(entries[3].appName, "Sleeper");
    EXPECT_DOUBLE_EQ(entries[3].duration, 120 + 70);
}

TEST(ActivityTracker, SwitchingOwnersWritesEachOwnersOwnLedger) {
    velmora::test::TempFolder folder;
    test::TrackerRig rig(folder.path());
    rig.windows->front = app("Editor", "e");
    rig.tracker->start("a");
    rig.advance(30);
    rig.tracker->start("b");
    rig.advance(40);
    rig.tracker->stop();
    rig.advance(50);
    rig.windows->activate(app("Late", "l"));  // no owner: nothing recorded
    EXPECT_EQ(rig.tracker->loadLedger("a").at(0).duration, 30);
    EXPECT_EQ(rig.tracker->loadLedger("b").at(0).duration, 40);
    EXPECT_EQ(rig.tracker->loadLedger("b").size(), 1u);
}

TEST(ActivityTracker, LegacyLedgerIsMigratedAndBadLedgersAreReported) {
    velmora::test::TempFolder folder;
    test::TrackerRig rig(folder.path());
    const auto legacy = rig.tracker->legacyLedgerURL("Owner Key/01");
    EXPECT_EQ(legacy.filename(), "activity-owner-key-01.json");
    test::writeFile(legacy, R"({"entries":[{"dayKey":"2025-01-01","appName":"Editor","duration":30}]})");
    const auto entries = rig.tracker->loadLedger("Owner Key/01");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].duration, 30.0);
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_TRUE(std::filesystem::exists(rig.tracker->encryptedLedgerURL("Owner Key/01")));
    EXPECT_EQ(rig.tracker->loadLedger("Owner Key/01"), entries);

    test::writeFile(rig.tracker->legacyLedgerURL("bad"), R"({"entries":[{"dayKey":"d","appName":"a"}]})");
    EXPECT_THROW(rig.tracker->loadLedger("bad"), records::DecodingError);
    EXPECT_TRUE(std::filesystem::exists(rig.tracker->legacyLedgerURL("bad")));
    EXPECT_TRUE(rig.tracker->loadLedger("nobody").empty());
    rig.tracker->deleteLedger("Owner Key/01");
    EXPECT_FALSE(std::filesystem::exists(rig.tracker->encryptedLedgerURL("Owner Key/01")));
    EXPECT_NO_THROW(rig.tracker->deleteLedger("never-used"));
}

TEST(ActivityTracker, WithoutAWindowSourceNothingIsTracked) {
    velmora::test::TempFolder folder;
    test::TrackerRig rig(folder.path(), /*available=*/false);
    EXPECT_FALSE(rig.tracker->isAvailable());
    rig.tracker->start("o");
    EXPECT_FALSE(rig.tracker->activeOwnerKey());
    EXPECT_FALSE(rig.timer->action);
}

}  // namespace
}  // namespace velmora::lifecontext

namespace velmora::lifecontext {
namespace {

TEST(ActivityTracker, NoWindowSourceOnWaylandOrWithoutADisplay) {
    {
        velmora::test::ScopedEnvironment session("XDG_SESSION_TYPE", "wayland");
        velmora::test::ScopedEnvironment display("DISPLAY", ":0");
        EXPECT_EQ(makeX11ActiveWindowSource(), nullptr);
    }
    velmora::test::ScopedEnvironment session("XDG_SESSION_TYPE", "x11");
    velmora::test::ScopedEnvironment display("DISPLAY", "");
    EXPECT_EQ(makeX11ActiveWindowSource(), nullptr);
}

TEST(ActivityTracker, ThreadTimerRunsAndCancels) {
    auto timer = makeThreadCheckpointTimer();
    std::atomic<int> fired{0};
    timer->scheduleRepeating(std::chrono::seconds(3600), [&] { ++fired; });
    timer->cancel();  // returns at once although the period is an hour
    EXPECT_EQ(fired.load(), 0);
}

}  // namespace
}  // namespace velmora::lifecontext
