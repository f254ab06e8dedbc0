#include "messages_test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "app/worker.h"

namespace velmora::app::test {

void HeldMessagesSource::wait() const {
    std::unique_lock lock(mutex_);
    const int index = started_++;
    changed_.notify_all();
    if (!holdsReads) return;
    changed_.wait(lock, [&] { return released_.count(index) > 0; });
}

std::vector<velmora::messages::MacMessagesConversation> HeldMessagesSource::loadConversations(int) const {
    ++conversationReads;
    wait();
    ++finishedReads;
    if (failsListing) throw velmora::messages::ReaderError::fullDiskAccessRequired();
    return conversations;
}

std::vector<velmora::messages::MacMessagesSample> HeldMessagesSource::loadMessages(
    std::int64_t conversationID, std::optional<velmora::messages::Date> cutoffDate, int limit) const {
    ++messageReads;
    {
        std::lock_guard lock(mutex_);
        lastCutoff_ = cutoffDate;
        lastLimit_ = limit;
    }
    wait();
    ++finishedReads;
    if (failingConversations.count(conversationID)) throw velmora::messages::ReaderError::queryFailed("no such table");
    const auto found = messages.find(conversationID);
    return found == messages.end() ? defaultMessages : found->second;
}

void HeldMessagesSource::release(int index) {
    std::lock_guard lock(mutex_);
    released_.insert(index);
    changed_.notify_all();
}

int HeldMessagesSource::startedReads() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::optional<velmora::messages::Date> HeldMessagesSource::lastCutoff() const {
    std::lock_guard lock(mutex_);
    return lastCutoff_;
}

int HeldMessagesSource::lastLimit() const {
    std::lock_guard lock(mutex_);
    return lastLimit_;
}

bool processEventsUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Sleeps in the event loop between looks: a spinning main thread takes a core from the
        // workers it waits for.
        QEventLoop pause;
        QTimer::singleShot(2, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

}  // namespace velmora::app::test

namespace velmora::app::test {

void deliver() {
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
}

void settle() {
    velmora::app::workerPool()->waitForDone();
    deliver();
}

}  // namespace velmora::app::test
