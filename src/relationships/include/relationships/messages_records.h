#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "relationships/relationship_text.h"

namespace velmora::relationships {

// One Messages thread with its counts, as read from the local Messages database.
struct MacMessagesConversation {
    std::int64_t id = 0;
    std::string displayTitle;
    std::vector<std::string> participantHandles;
    int participantCount = 0;
    int messageCount = 0;
    int sentMessageCount = 0;
    std::optional<Date> lastMessageAt;

    bool operator==(const MacMessagesConversation&) const = default;
};

// One message of a thread; text only for the user's own messages.
struct MacMessagesSample {
    std::int64_t id = 0;
    bool isFromMe = false;
    Date sentAt{};
    std::string text;

    bool operator==(const MacMessagesSample&) const = default;
};

// How a thread's participants resolve to contact cards.
struct MacMessagesContactPresentation {
    std::int64_t conversationID = 0;
    std::string displayName;
    std::vector<std::string> contactNames;
    std::vector<std::string> contactIdentifiers;
    std::vector<std::string> thumbnailImageData;  // encoded images, at most 3

    bool operator==(const MacMessagesContactPresentation&) const = default;
};

}  // namespace velmora::relationships
