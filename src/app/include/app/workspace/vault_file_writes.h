#pragma once
#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace velmora::app {

// Orders the writes of the owner's vault files against the clear, for every facet that writes
// them. A write begun for an older generation than the clear's (or the lock's) is skipped
// under the mutex, so it lands either before the clear deletes the files or not at all; and the
// clear waits for a life-context read under way, whose connect may be turning its switch on.
struct VaultFileWrites {
    std::mutex mutex;
    std::atomic<quint64> generation{0};
    std::mutex lifeContextReads;
    // Bumped by the clear alone: the saved people and the world model, whose writes outlive a
    // lock (they are the same owner's), are not written back over a clear.
    std::atomic<quint64> clears{0};
};

}  // namespace velmora::app
