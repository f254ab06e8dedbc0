#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/assistant_settings.h"
#include "records/chat_message.h"
#include "records/dates.h"

namespace velmora::storage {

// One chat held with the on-device model, as the conversation store keeps it.
struct LocalConversationSession {
    std::string id;
    std::string title;
    records::ConversationSource source = records::ConversationSource::privateTolva;
    std::string modelID;
    std::string modelDisplayName;
    std::optional<records::AssistantResident> resident;
    std::optional<records::AssistantMode> mode;
    std::optional<records::AssistantMemoryPolicy> memoryPolicy;
    std::optional<std::string> localRecap;
    std::optional<std::string> localRecapAnchorMessageID;  // last message the recap covers
    records::Date createdAt;
    records::Date updatedAt;
    std::vector<records::ChatBubble> messages;

    bool operator==(const LocalConversationSession&) const = default;

    // The messages the recap does not cover yet: all without an anchor, none when the
    // anchor is not among them.
    std::vector<records::ChatBubble> messagesAfterLocalRecapAnchor(const std::vector<records::ChatBubble>& list) const;
    // A copy without recap whose anchor is the last message.
    LocalConversationSession clearingLocalRecap(records::Date updatedAt) const;

    static LocalConversationSession fromJSON(const records::Json& json, std::string_view path = {});
    records::Json toJSON() const;
    // Every key of toJSON but the messages, for lists of threads that do not show them.
    records::Json summaryJSON() const;
};

// The session open in one lane; no identifier means none is open.
struct LocalConversationActiveSelection {
    std::optional<std::string> sessionID;

    bool operator==(const LocalConversationActiveSelection&) const = default;
    static LocalConversationActiveSelection fromJSON(const records::Json& json, std::string_view path = {});
    records::Json toJSON() const;
};

}  // namespace velmora::storage
