#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <latch>
#include <mutex>
#include <vector>

#include "inference/allocated_size.h"
#include "inference/coalescing_storage_refresh.h"
#include "test_support/temp_folder.h"

namespace velmora::inference {
namespace {
namespace fs = std::filesystem;

std::int64_t blocksOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<std::int64_t>(info.st_blocks) * 512;
}

void writeFile(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TEST(AllocatedSize, CountsEveryVisibleItemOnDisk) {
    test::TempFolder folder;
    const fs::path root = folder / "root";
    writeFile(root / "a.bin", 10000);
    writeFile(root / "sub" / "b.bin", 70000);
    writeFile(root / ".hidden", 500000);
    writeFile(root / ".cache" / "big.bin", 900000);
    writeFile(root / "sub" / ".x", 300000);
    fs::create_symlink(root / "a.bin", root / "link");

    const std::int64_t expected = blocksOf(root / "a.bin") + blocksOf(root / "sub") + blocksOf(root / "sub" / "b.bin") +
                                  tolvaAllocatedFileSize(root / "link");
    EXPECT_EQ(tolvaAllocatedSize(root), expected);
    EXPECT_EQ(tolvaAllocatedSize(root / "a.bin"), blocksOf(root / "a.bin"));
    EXPECT_GE(tolvaAllocatedSize(root / "a.bin"), 10000);
    EXPECT_EQ(tolvaAllocatedSize(root / "missing"), 0);
    EXPECT_EQ(tolvaAllocatedFileSize(root / "missing"), 0);

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(tolvaAllocatedSize(root, stopped.get_token()), 0);
}

TEST(AllocatedSize, AnEmptyFileCountsItsLength) {
    test::TempFolder folder;
    writeFile(folder / "empty", 0);
    EXPECT_EQ(tolvaAllocatedFileSize(folder / "empty"), 0);
}

// A count that blocks until it is told to stop, then reports how it ended.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> log;

    void add(std::string entry) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(entry));
        changed.notify_all();
    }
    void waitFor(std::size_t entries) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return log.size() >= entries; }))
            << "the count did not run";
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex);
        return log;
    }
};

// Runs until stopped; with `heldAfterStop` the worker then waits for the test, so requests the
// test makes meanwhile are all waiting when the worker looks for the next one.
CoalescingStorageRefresh::Operation blockingUntilStopped(Recorder& recorder, std::string name,
                                                         std::latch* heldAfterStop = nullptr) {
    return [&recorder, name, heldAfterStop](std::stop_token stop) {
        recorder.add(name + " started");
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait(lock, stop, [] { return false; });
        recorder.add(name + " stopped");
        if (heldAfterStop) heldAfterStop->wait();
    };
}

CoalescingStorageRefresh::Operation quick(Recorder& recorder, std::string name) {
    return [&recorder, name](std::stop_token) { recorder.add(name + " ran"); };
}

TEST(CoalescingStorageRefresh, ANewRequestStopsTheRunningCountAndOnlyTheLatestWaitingOneRuns) {
    Recorder recorder;
    std::latch queued(1);
    CoalescingStorageRefresh refresh;
    refresh.schedule(blockingUntilStopped(recorder, "first", &queued));
    recorder.waitFor(1);
    refresh.schedule(quick(recorder, "second"));
    refresh.schedule(quick(recorder, "third"));
    refresh.schedule(quick(recorder, "fourth"));
    queued.count_down();
    recorder.waitFor(3);
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"first started", "first stopped", "fourth ran"}));

    refresh.schedule(quick(recorder, "fifth"));
    recorder.waitFor(4);
    EXPECT_EQ(recorder.entries().back(), "fifth ran") << "idle again: a new request runs at once";
}

TEST(CoalescingStorageRefresh, CancelStopsTheRunningCountAndDropsTheWaitingOne) {
    Recorder recorder;
    std::latch cancelled(1);
    CoalescingStorageRefresh refresh;
    refresh.schedule(blockingUntilStopped(recorder, "first", &cancelled));
    recorder.waitFor(1);
    refresh.schedule(quick(recorder, "dropped"));
    refresh.cancel();
    cancelled.count_down();
    recorder.waitFor(2);
    refresh.schedule(quick(recorder, "later"));
    recorder.waitFor(3);
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"first started", "first stopped", "later ran"}));
}

TEST(CoalescingStorageRefresh, DestroyingItStopsTheRunningCount) {
    Recorder recorder;
    {
        CoalescingStorageRefresh refresh;
        refresh.schedule(blockingUntilStopped(recorder, "first"));
        recorder.waitFor(1);
    }
    EXPECT_EQ(recorder.entries(), (std::vector<std::string>{"first started", "first stopped"}));
}

}  // namespace
}  // namespace velmora::inference
