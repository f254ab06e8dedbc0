#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/enum_coding.h"
#include "records/json_value.h"

namespace velmora::records {

enum class ThreadType { solo, multi, support, all };
enum class MessageSender { user, bot };

template <>
struct EnumTable<ThreadType> {
    static constexpr std::array<std::pair<ThreadType, std::string_view>, 4> cases{{
        {ThreadType::solo, "SOLO"}, {ThreadType::multi, "MULTI"}, {ThreadType::support, "SUPPORT"},
        {ThreadType::all, "ALL"}}};
};
template <>
struct EnumTable<MessageSender> {
    static constexpr std::array<std::pair<MessageSender, std::string_view>, 2> cases{{
        {MessageSender::user, "USER"}, {MessageSender::bot, "BOT"}}};
};

struct ThreadParticipantPreview {
    std::optional<std::string> userId;
    std::optional<std::string> name;

    static ThreadParticipantPreview fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct ChatThreadMessage {
    std::string id;
    std::string threadId;
    MessageSender senderType = MessageSender::user;
    std::optional<std::string> userId;
    std::string content;
    std::optional<JSONValue> metadata;  // "metadata": null reads as absent
    std::string createdAt;
    std::string updatedAt;

    static ChatThreadMessage fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct ThreadListItem {
    std::string id;
    ThreadType type = ThreadType::solo;
    std::optional<std::string> relationshipId;
    std::vector<ThreadParticipantPreview> participants;
    std::optional<ChatThreadMessage> lastMessage;
    std::int64_t unreadCount = 0;
    std::string createdAt;
    std::string updatedAt;

    static ThreadListItem fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct ThreadListPayload {
    std::vector<ThreadListItem> threads;

    static ThreadListPayload fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct ThreadMessagesPayload {
    std::string threadId;
    std::vector<ChatThreadMessage> messages;
    std::vector<ThreadParticipantPreview> participants;
    bool hasMore = false;

    static ThreadMessagesPayload fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct SendThreadMessagePayload {
    std::string threadId;
    ChatThreadMessage message;
    std::optional<ChatThreadMessage> assistantMessage;

    static SendThreadMessagePayload fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

// The newest solo server thread with its messages and a one-line recap of its last four (read by the
// account client, shown to the assistant; never coded or stored).
struct RecentSoloThread {
    ThreadListItem thread;
    std::vector<ChatThreadMessage> messages;
    std::string recap;

    // "User: ..." / "Assistant: ..." for the last four messages, line feeds made spaces,
    // joined by single spaces.
    static std::string recapOf(const std::vector<ChatThreadMessage>& messages);
};

}  // namespace velmora::records
