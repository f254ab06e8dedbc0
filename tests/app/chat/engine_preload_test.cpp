// The private model loaded while the application is idle, ahead of the first turn, through the real
// inference service on a tiny model written by the test.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>

#include "app/chat/engine_preload.h"
#include "chat_test_fixture.h"
#include "platform/atomic_file.h"
#include "support/chat_model.h"

namespace velmora::app::test {
namespace {

using namespace std::chrono_literals;
using State = EnginePreload::State;

// Runs the event loop for a while, so that a preload that should not start has had every chance to.
void idleFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

class EnginePreloadTest : public ::testing::Test {
protected:
    EnginePreloadTest()
        : runtime("XDG_RUNTIME_DIR", (c.home.folder / "run").c_str()),
          cache("XDG_CACHE_HOME", (c.home.folder / "cache").c_str()) {
        platform::createPrivateDirectories(c.home.folder / "run");
        c.serviceProgram = VELMORA_SERVICE_PROGRAM;
    }

    void writeModel() {
        std::filesystem::create_directories(c.modelFile().parent_path());
        lm::test::writeChatModel(c.modelFile(), lm::test::chatModelSpec("gemma", true));
    }

    EnginePreload& preload() { return c.chat().enginePreload(); }

    ChatHome c;
    velmora::test::ScopedEnvironment runtime;
    velmora::test::ScopedEnvironment cache;
};

TEST_F(EnginePreloadTest, NothingLoadsWithoutAReadyModelOrWhileTheModelIsBusy) {
    c.open(false);
    preload().setIdleDelay(10ms);
    idleFor(300ms);
    EXPECT_EQ(preload().startedCount(), 0);   // no model installed
    EXPECT_EQ(preload().state(), State::idle);
}

TEST_F(EnginePreloadTest, ItLoadsOnceIdleThenTheFirstTurnRunsAndALockStopsItUntilTheWorkspaceReopens) {
    writeModel();
    c.open(false);
    // Another job on the model holds it back.
    c.model().setIsGeneratingLocalImage(true);
    preload().setIdleDelay(10ms);
    idleFor(300ms);
    EXPECT_EQ(preload().startedCount(), 0);
    c.model().setIsGeneratingLocalImage(false);
    ASSERT_TRUE(waitUntil([&] { return preload().state() == State::loaded; }));
    EXPECT_EQ(preload().startedCount(), 1);

    const auto first = preload().preloadedPrefix();
    ASSERT_TRUE(first);

    // The first turn meets the loaded engine; after it the next turn's start, now with the thread's
    // recent conversation, runs once.
    c.model().setDraft("Hello there, how are you?");
    runTask(c.chat().sendCurrentDraft());
    EXPECT_FALSE(c.chat().localRecoveryStateValue());
    ASSERT_GE(c.chat().messagesValue().size(), 2u);
    EXPECT_FALSE(c.chat().messagesValue().back().text.empty());
    ASSERT_TRUE(waitUntil([&] { return preload().startedCount() == 2 && preload().state() == State::loaded; }));
    const auto next = preload().preloadedPrefix();
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *first);
    EXPECT_NE(next->find("Hello there, how are you?"), std::string::npos);
    // A change that leaves the start as it was runs nothing again.
    Q_EMIT c.model().localRuntimeSettingsChanged();
    Q_EMIT c.model().messagesChanged();
    idleFor(300ms);
    EXPECT_EQ(preload().startedCount(), 2);

    // A lock drops it with the connection; unlocking loads it again.
    c.facet().lockPrivateWorkspace();
    EXPECT_EQ(preload().state(), State::idle);
    idleFor(100ms);
    EXPECT_EQ(preload().startedCount(), 2);
    c.facet().reloadAfterUnlock();
    ASSERT_TRUE(waitUntil([&] { return preload().startedCount() == 3 && preload().state() == State::loaded; }));
}

TEST_F(EnginePreloadTest, ALockWhileItRunsStopsItAndATurnStartedFirstLoadsTheModelItself) {
    writeModel();
    c.open(false);
    preload().setIdleDelay(10ms);
    ASSERT_TRUE(waitUntil([&] { return preload().startedCount() == 1; }));
    c.facet().lockPrivateWorkspace();
    ASSERT_TRUE(waitUntil([&] { return preload().state() == State::idle; }));
    EXPECT_EQ(preload().startedCount(), 1);

    // Reopened with a turn sent before the idle time has passed: the turn loads the model, and the start
    // of the turn after it runs soon after, without the idle time of a start-up.
    preload().setIdleDelay(10min);
    c.facet().reloadAfterUnlock();
    ASSERT_TRUE(waitUntil([&] { return c.chat().canSendMessages(); }));
    c.model().setDraft("Hello again");
    runTask(c.chat().sendCurrentDraft());
    EXPECT_FALSE(c.chat().localRecoveryStateValue());
    ASSERT_TRUE(waitUntil([&] { return preload().startedCount() == 2 && preload().state() == State::loaded; }));
    EXPECT_NE(preload().preloadedPrefix()->find("Hello again"), std::string::npos);
}

}  // namespace
}  // namespace velmora::app::test
