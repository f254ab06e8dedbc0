#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "relationships/messages_records.h"
#include "relationships/replay_records.h"

namespace velmora::relationships {

// Reads the user's own sent messages of one thread into a replay draft.
class RelationshipReplayAnalyzer {
public:
    class AnalysisError final : public std::runtime_error {
    public:
        explicit AnalysisError(int readableSentMessages);
        int readableSentMessages() const noexcept { return count_; }
        bool operator==(const AnalysisError& other) const { return count_ == other.count_; }

    private:
        int count_;
    };

    static constexpr int kMinimumSentMessages = 20;

    // Throws AnalysisError when fewer than 20 sent messages have text.
    static RelationshipReplayDraft analyze(const MacMessagesConversation& conversation,
                                           const std::vector<MacMessagesSample>& messages,
                                           RelationshipReplayWindow window, Date now);

    // The text a message is matched against: folded, lower-cased, one blank on each side.
    static std::string normalised(std::string_view text);
};

}  // namespace velmora::relationships
