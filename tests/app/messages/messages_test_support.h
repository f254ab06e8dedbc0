#pragma once
#include "messages/mac_messages_reader.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace velmora::app::test {

// A Messages source held in memory whose reads can be held back and released one by one,
// so that tests decide in which order background reads finish.
class HeldMessagesSource final : public velmora::messages::MessagesSource {
public:
    std::vector<velmora::messages::MacMessagesConversation> conversations;
    std::map<std::int64_t, std::vector<velmora::messages::MacMessagesSample>> messages;
    // Used for a conversation without its own list.
    std::vector<velmora::messages::MacMessagesSample> defaultMessages;
    std::set<std::int64_t> failingConversations;
    bool failsListing = false;
    bool holdsReads = false;

    mutable std::atomic<int> conversationReads{0};
    mutable std::atomic<int> messageReads{0};
    mutable std::atomic<int> finishedReads{0};

    std::vector<velmora::messages::MacMessagesConversation> loadConversations(int limit) const override;
    std::vector<velmora::messages::MacMessagesSample> loadMessages(std::int64_t conversationID,
                                                                   std::optional<velmora::messages::Date> cutoffDate,
                                                                   int limit) const override;
    // Lets the read that started as number `index` (0-based, all reads counted) finish.
    void release(int index);
    int startedReads() const;
    std::optional<velmora::messages::Date> lastCutoff() const;
    int lastLimit() const;

private:
    void wait() const;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable int started_ = 0;
    std::set<int> released_;
    mutable std::optional<velmora::messages::Date> lastCutoff_;
    mutable int lastLimit_ = 0;
};

// Runs the event loop until the condition holds (at most five seconds).
bool processEventsUntil(const std::function<bool()>& condition);
// Waits for every background read to end, then delivers their results.
void settle();
// Delivers the results of reads that have already ended.
void deliver();

}  // namespace velmora::app::test
