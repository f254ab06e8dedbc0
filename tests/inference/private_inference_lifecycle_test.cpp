#include "inference/private_inference_request_lifecycle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "inference/private_inference_image_file.h"
#include "inference/private_inference_policies.h"
#include "inference/request_lifecycle_timer.h"
#include "test_support/temp_folder.h"

namespace velmora::inference {
namespace {
using namespace std::chrono_literals;
using Lifecycle = PrivateInferenceRequestLifecycle<int>;

std::optional<LocalGemmaDriverError::Kind> failureKind(const Lifecycle::Outcome& outcome) {
    const auto* failure = std::get_if<std::exception_ptr>(&outcome);
    if (failure == nullptr) return std::nullopt;
    try {
        std::rethrow_exception(*failure);
    } catch (const LocalGemmaDriverError& e) {
        return e.kind();
    } catch (...) {
        return std::nullopt;
    }
}

TEST(PrivateInferenceRequestLifecycle, TheFirstOutcomeWinsAndIsDeliveredOnce) {
    auto lifecycle = Lifecycle::create();
    std::vector<Lifecycle::Outcome> delivered;
    EXPECT_FALSE(lifecycle->attachCompletion([&](Lifecycle::Outcome o) { delivered.push_back(o); }));
    EXPECT_FALSE(lifecycle->currentResult());
    EXPECT_TRUE(lifecycle->finish(7));
    EXPECT_FALSE(lifecycle->finish(std::make_exception_ptr(LocalGemmaDriverError::responseMissing())));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(std::get<int>(delivered[0]), 7);
    EXPECT_EQ(std::get<int>(*lifecycle->currentResult()), 7);

    // Finished before a completion is attached: the outcome is handed back, nothing is kept.
    auto early = Lifecycle::create();
    EXPECT_FALSE(early->finish(3));
    const auto stored = early->attachCompletion([](Lifecycle::Outcome) { ADD_FAILURE() << "kept a late completion"; });
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::get<int>(*stored), 3);
    EXPECT_FALSE(early->finish(4));

    // Racing offers from many threads: one completion call.
    auto raced = Lifecycle::create();
    std::atomic<int> calls{0};
    raced->attachCompletion([&](Lifecycle::Outcome) { ++calls; });
    std::vector<std::thread> threads;
    std::atomic<int> wins{0};
    for (int i = 0; i < 16; ++i) threads.emplace_back([&, i] { wins += raced->finish(i) ? 1 : 0; });
    for (auto& t : threads) t.join();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(wins.load(), 1);
}

TEST(PrivateInferenceRequestLifecycle, DeadlinesFireOnceUnlessAnOutcomeCameFirst) {
    // Fires while nothing is attached; a later attach gets the timeout.
    auto idle = Lifecycle::create();
    idle->startDeadline(20ms);
    for (int i = 0; i < 100 && !idle->currentResult(); ++i) std::this_thread::sleep_for(20ms);
    const auto stored = idle->attachCompletion([](Lifecycle::Outcome) {});
    ASSERT_TRUE(stored);
    EXPECT_EQ(failureKind(*stored), LocalGemmaDriverError::Kind::requestTimedOut);

    // Re-arming replaces the earlier deadline.
    auto rearmed = Lifecycle::create();
    rearmed->startDeadline(30ms);
    rearmed->startDeadline(1500ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(rearmed->currentResult());
    for (int i = 0; i < 100 && !rearmed->currentResult(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(rearmed->currentResult());
    EXPECT_EQ(failureKind(*rearmed->currentResult()), LocalGemmaDriverError::Kind::requestTimedOut);

    // After an outcome, and after the lifecycle is gone, a deadline changes nothing.
    auto finished = Lifecycle::create();
    finished->finish(1);
    finished->startDeadline(10ms);
    auto gone = Lifecycle::create();
    gone->startDeadline(10ms);
    gone.reset();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(std::get<int>(*finished->currentResult()), 1);
}

// The timer's thread runs only while work waits: once what is scheduled has run or been
// cancelled it ends (a program that exits then has none running), and later work starts another.
TEST(BackgroundTimer, ItsThreadEndsOnceNothingWaitsAndComesBackForNewWork) {
    const auto timerThread = [] {
        std::atomic<pid_t> tid{0};
        scheduleOnBackgroundTimer(std::chrono::steady_clock::now() + 5ms, [&] { tid = gettid(); });
        for (int i = 0; i < 200 && tid == 0; ++i) std::this_thread::sleep_for(10ms);
        return tid.load();
    };
    const auto ends = [](pid_t tid) {
        const std::string task = "/proc/self/task/" + std::to_string(tid);
        for (int i = 0; i < 500 && ::access(task.c_str(), F_OK) == 0; ++i) std::this_thread::sleep_for(10ms);
        return ::access(task.c_str(), F_OK) != 0;
    };

    // A request's deadline far off, cancelled once the request is done.
    const auto deadline = scheduleOnBackgroundTimer(std::chrono::steady_clock::now() + 60s, [] { ADD_FAILURE(); });
    const pid_t first = timerThread();
    ASSERT_NE(first, 0);
    deadline->cancel();
    EXPECT_TRUE(ends(first));

    const pid_t second = timerThread();
    ASSERT_NE(second, 0) << "work scheduled after the thread ended did not run";
    EXPECT_TRUE(ends(second));
}

TEST(PrivateInferenceImageFile, OnlyBoundedRegularFilesPass) {
    test::TempFolder dir;
    std::ofstream(dir / "photo.jpg") << "12345";
    EXPECT_EQ(privateInferenceLogicalFileSize(dir / "photo.jpg"), 5);
    const auto kindOf = [](auto call, std::string* message = nullptr) -> std::optional<LocalGemmaDriverError::Kind> {
        try {
            call();
        } catch (const LocalGemmaDriverError& e) {
            if (message) *message = e.what();
            return e.kind();
        }
        return std::nullopt;
    };
    std::string message;
    EXPECT_EQ(kindOf([&] { privateInferenceLogicalFileSize(dir.path()); }, &message), LocalGemmaDriverError::Kind::unsupportedModel);
    EXPECT_EQ(message, "Tolva can only inspect a bounded local image file.");
    EXPECT_THROW(privateInferenceLogicalFileSize(dir / "missing.jpg"), std::filesystem::filesystem_error);
    EXPECT_THROW(openPrivateInferenceImage(dir / "missing.jpg"), std::filesystem::filesystem_error);

    // A pipe is refused without blocking on its open.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(kindOf([&] { openPrivateInferenceImage(dir / "pipe"); }), LocalGemmaDriverError::Kind::unsupportedModel);
    EXPECT_EQ(kindOf([&] { openPrivateInferenceImage(dir.path()); }), LocalGemmaDriverError::Kind::unsupportedModel);

    const auto sparse = [&](const char* name, off_t size) {
        const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        return dir / name;
    };
    const auto exact = openPrivateInferenceImage(sparse("exact.png", 50331648));
    EXPECT_EQ(exact.size, 50331648);
    EXPECT_TRUE(exact.handle);
    EXPECT_EQ(::fcntl(exact.handle.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(kindOf([&] { openPrivateInferenceImage(sparse("over.png", 50331649)); }, &message),
              LocalGemmaDriverError::Kind::unsupportedModel);
    EXPECT_EQ(message, "That selected image is too large for the bounded private vision channel.");
}

TEST(PrivateInferencePolicies, RawValuesAreExactCaseNames) {
    EXPECT_EQ(rawValue(PrivateLocalInferenceNetworkAccessPolicy::prohibited), "prohibited");
    EXPECT_EQ(networkAccessPolicyFromRawValue("prohibited"), PrivateLocalInferenceNetworkAccessPolicy::prohibited);
    EXPECT_FALSE(networkAccessPolicyFromRawValue("Prohibited"));
    for (auto boundary : {PrivateLocalInferenceSecurityBoundary::inProcessPolicyOnly,
                          PrivateLocalInferenceSecurityBoundary::appSandboxedXPCNoNetworkClientEntitlement}) {
        EXPECT_EQ(securityBoundaryFromRawValue(rawValue(boundary)), boundary);
    }
    EXPECT_FALSE(securityBoundaryFromRawValue("inprocesspolicyonly"));
    EXPECT_FALSE(securityBoundaryFromRawValue(""));
}

}  // namespace
}  // namespace velmora::inference
