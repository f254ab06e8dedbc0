#include "records/chat_message.h"

#include "records/text.h"

namespace velmora::records {

BubbleRole bubbleRoleFromLenientText(std::string_view raw) {
    const std::string text = text::uppercased(text::trimmed(raw));
    if (text == "USER") return BubbleRole::user;
    if (text == "ASSISTANT" || text == "BOT") return BubbleRole::assistant;
    return BubbleRole::system;
}

ConversationSource conversationSourceFromLenientText(std::string_view raw) {
    std::string text = text::replacingAll(text::trimmed(raw), "-", "_");
    text = text::uppercased(text::replacingAll(text, " ", "_"));
    if (text == "VELMORA") return ConversationSource::velmora;
    if (text == "CHATGPT" || text == "CHAT_GPT") return ConversationSource::chatGPT;
    if (text == "PRIVATE" || text == "PRIVATE_TOLVA" || text == "PRIVATE_LOCAL" || text == "LOCAL_ONLY" ||
        text == "LOCAL_PRIVATE") {
        return ConversationSource::privateTolva;
    }
    return ConversationSource::velmora;
}

BubbleRole readBubbleRole(const Json& value, std::string_view path) {
    return bubbleRoleFromLenientText(readString(value, path));
}

ConversationSource readConversationSource(const Json& value, std::string_view path) {
    return conversationSourceFromLenientText(readString(value, path));
}

ChatBubble ChatBubble::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader object(json, std::string(path));
    ChatBubble bubble;
    bubble.id = object.string("id");
    bubble.role = object.record("role", readBubbleRole);
    bubble.text = object.string("text");
    bubble.timestamp = object.optionalString("timestamp");
    bubble.linkedSources = object.optionalList("linkedSources", &MessageSourceLink::fromJSON);
    bubble.reasoningSummary = object.optionalString("reasoningSummary");
    bubble.reasoningHighlights = object.optionalList("reasoningHighlights", readString);
    bubble.modelThinking = object.optionalString("modelThinking");
    bubble.localImages = object.optionalList("localImages", &LocalGeneratedImage::fromJSON);
    bubble.contextPack = object.optionalRecord("contextPack", &LocalContextPack::fromJSON);
    return bubble;
}

Json ChatBubble::toJSON() const {
    Json out = Json::object();
    out["id"] = id;
    out["role"] = writeEnum(role);
    out["text"] = text;
    putIfPresent(out, "timestamp", timestamp);
    if (linkedSources) out["linkedSources"] = writeList(*linkedSources, [](const auto& l) { return l.toJSON(); });
    putIfPresent(out, "reasoningSummary", reasoningSummary);
    putIfPresent(out, "reasoningHighlights", reasoningHighlights);
    putIfPresent(out, "modelThinking", modelThinking);
    if (localImages) out["localImages"] = writeList(*localImages, [](const auto& i) { return i.toJSON(); });
    if (contextPack) out["contextPack"] = contextPack->toJSON();
    return out;
}

}  // namespace velmora::records
