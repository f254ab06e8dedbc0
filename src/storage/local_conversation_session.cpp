#include "storage/local_conversation_session.h"

#include <algorithm>

namespace velmora::storage {

using records::Json;

std::vector<records::ChatBubble> LocalConversationSession::messagesAfterLocalRecapAnchor(
    const std::vector<records::ChatBubble>& list) const {
    if (!localRecapAnchorMessageID || list.empty()) return list;
    const auto anchor = std::find_if(list.begin(), list.end(), [&](const records::ChatBubble& message) {
        return message.id == *localRecapAnchorMessageID;
    });
    if (anchor == list.end()) return {};
    return {std::next(anchor), list.end()};
}

LocalConversationSession LocalConversationSession::clearingLocalRecap(records::Date date) const {
    LocalConversationSession copy = *this;
    copy.localRecap.reset();
    copy.localRecapAnchorMessageID =
        messages.empty() ? std::nullopt : std::optional<std::string>(messages.back().id);
    copy.updatedAt = date;
    return copy;
}

LocalConversationSession LocalConversationSession::fromJSON(const Json& json, std::string_view path) {
    const records::ObjectReader object(json, std::string(path));
    LocalConversationSession session;
    session.id = object.string("id");
    session.title = object.string("title");
    session.source = object.record("source", records::readConversationSource);
    session.modelID = object.string("modelID");
    session.modelDisplayName = object.string("modelDisplayName");
    session.resident = object.optionalRecord("resident", records::readStrictEnum<records::AssistantResident>);
    session.mode = object.optionalRecord("mode", records::readStrictEnum<records::AssistantMode>);
    session.memoryPolicy =
        object.optionalRecord("memoryPolicy", records::readStrictEnum<records::AssistantMemoryPolicy>);
    session.localRecap = object.optionalString("localRecap");
    session.localRecapAnchorMessageID = object.optionalString("localRecapAnchorMessageID");
    session.createdAt = object.record("createdAt", records::readISO8601);
    session.updatedAt = object.record("updatedAt", records::readISO8601);
    session.messages = object.list("messages", &records::ChatBubble::fromJSON);
    return session;
}

Json LocalConversationSession::toJSON() const {
    Json out = summaryJSON();
    out["messages"] = records::writeList(messages, [](const records::ChatBubble& m) { return m.toJSON(); });
    return out;
}

Json LocalConversationSession::summaryJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["title"] = title;
    out["source"] = records::writeEnum(source);
    out["modelID"] = modelID;
    out["modelDisplayName"] = modelDisplayName;
    if (resident) out["resident"] = records::writeEnum(*resident);
    if (mode) out["mode"] = records::writeEnum(*mode);
    if (memoryPolicy) out["memoryPolicy"] = records::writeEnum(*memoryPolicy);
    records::putIfPresent(out, "localRecap", localRecap);
    records::putIfPresent(out, "localRecapAnchorMessageID", localRecapAnchorMessageID);
    out["createdAt"] = records::writeISO8601(createdAt);
    out["updatedAt"] = records::writeISO8601(updatedAt);
    return out;
}

LocalConversationActiveSelection LocalConversationActiveSelection::fromJSON(const Json& json, std::string_view path) {
    const records::ObjectReader object(json, std::string(path));
    return {object.optionalString("sessionID")};
}

Json LocalConversationActiveSelection::toJSON() const {
    Json out = Json::object();
    records::putIfPresent(out, "sessionID", sessionID);
    return out;
}

}  // namespace velmora::storage
