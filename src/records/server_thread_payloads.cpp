#include "records/server_thread_payloads.h"

#include <algorithm>

namespace velmora::records {

namespace {

Json writeMessage(const ChatThreadMessage& message) { return message.toJSON(); }
Json writeParticipant(const ThreadParticipantPreview& participant) { return participant.toJSON(); }

}  // namespace

ThreadParticipantPreview ThreadParticipantPreview::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.optionalString("userId"), object.optionalString("name")};
}

Json ThreadParticipantPreview::toJSON() const {
    Json out = Json::object();
    putIfPresent(out, "userId", userId);
    putIfPresent(out, "name", name);
    return out;
}

ChatThreadMessage ChatThreadMessage::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    ChatThreadMessage message;
    message.id = object.string("id");
    message.threadId = object.string("threadId");
    message.senderType = object.record("senderType", readStrictEnum<MessageSender>);
    message.userId = object.optionalString("userId");
    message.content = object.string("content");
    message.metadata = object.optionalRecord("metadata", &JSONValue::fromJSON);
    message.createdAt = object.string("createdAt");
    message.updatedAt = object.string("updatedAt");
    return message;
}

Json ChatThreadMessage::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["threadId"] = threadId;
    out["senderType"] = writeEnum(senderType);
    putIfPresent(out, "userId", userId);
    out["content"] = content;
    if (metadata) out["metadata"] = metadata->toJSON();
    out["createdAt"] = createdAt;
    out["updatedAt"] = updatedAt;
    return out;
}

ThreadListItem ThreadListItem::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    ThreadListItem item;
    item.id = object.string("id");
    item.type = object.record("type", readStrictEnum<ThreadType>);
    item.relationshipId = object.optionalString("relationshipId");
    item.participants = object.list("participants", &ThreadParticipantPreview::fromJSON);
    item.lastMessage = object.optionalRecord("lastMessage", &ChatThreadMessage::fromJSON);
    item.unreadCount = object.int64("unreadCount");
    item.createdAt = object.string("createdAt");
    item.updatedAt = object.string("updatedAt");
    return item;
}

Json ThreadListItem::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["type"] = writeEnum(type);
    putIfPresent(out, "relationshipId", relationshipId);
    out["participants"] = writeList(participants, writeParticipant);
    if (lastMessage) out["lastMessage"] = lastMessage->toJSON();
    out["unreadCount"] = unreadCount;
    out["createdAt"] = createdAt;
    out["updatedAt"] = updatedAt;
    return out;
}

ThreadListPayload ThreadListPayload::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    return {object.list("threads", &ThreadListItem::fromJSON)};
}

Json ThreadListPayload::toJSON() const {
    Json out = Json::object();
    out["threads"] = writeList(threads, [](const ThreadListItem& item) { return item.toJSON(); });
    return out;
}

ThreadMessagesPayload ThreadMessagesPayload::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    ThreadMessagesPayload payload;
    payload.threadId = object.string("threadId");
    payload.messages = object.list("messages", &ChatThreadMessage::fromJSON);
    payload.participants = object.list("participants", &ThreadParticipantPreview::fromJSON);
    payload.hasMore = object.boolean("hasMore");
    return payload;
}

Json ThreadMessagesPayload::toJSON() const {
    Json out = Json::object();
    out["threadId"] = threadId;
    out["messages"] = writeList(messages, writeMessage);
    out["participants"] = writeList(participants, writeParticipant);
    out["hasMore"] = hasMore;
    return out;
}

SendThreadMessagePayload SendThreadMessagePayload::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    SendThreadMessagePayload payload;
    payload.threadId = object.string("threadId");
    payload.message = object.record("message", &ChatThreadMessage::fromJSON);
    payload.assistantMessage = object.optionalRecord("assistantMessage", &ChatThreadMessage::fromJSON);
    return payload;
}

Json SendThreadMessagePayload::toJSON() const {
    Json out = Json::object();
    out["threadId"] = threadId;
    out["message"] = message.toJSON();
    if (assistantMessage) out["assistantMessage"] = assistantMessage->toJSON();
    return out;
}

std::string RecentSoloThread::recapOf(const std::vector<ChatThreadMessage>& messages) {
    const std::size_t first = messages.size() > 4 ? messages.size() - 4 : 0;
    std::string recap;
    for (std::size_t i = first; i < messages.size(); ++i) {
        std::string content = messages[i].content;
        std::replace(content.begin(), content.end(), '\n', ' ');
        if (!recap.empty()) recap += ' ';
        recap += messages[i].senderType == MessageSender::bot ? "Assistant" : "User";
        recap += ": " + content;
    }
    return recap;
}

}  // namespace velmora::records
