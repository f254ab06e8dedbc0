#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/enum_coding.h"
#include "records/local_context_pack.h"
#include "records/local_generated_image.h"
#include "records/message_source.h"

namespace velmora::records {

// Who speaks.
enum class BubbleRole { user, assistant, system };

// The conversation lanes.
enum class ConversationSource { velmora, chatGPT, privateTolva };

template <>
struct EnumTable<BubbleRole> {
    static constexpr std::array<std::pair<BubbleRole, std::string_view>, 3> cases{{
        {BubbleRole::user, "user"}, {BubbleRole::assistant, "assistant"}, {BubbleRole::system, "system"}}};
};
template <>
struct EnumTable<ConversationSource> {
    static constexpr std::array<std::pair<ConversationSource, std::string_view>, 3> cases{{
        {ConversationSource::velmora, "VELMORA"},
        {ConversationSource::chatGPT, "CHATGPT"},
        {ConversationSource::privateTolva, "PRIVATE_TOLVA"}}};
};

// The lanes whose replies come from the on-device model.
constexpr bool requiresLocalModel(ConversationSource source) { return source != ConversationSource::velmora; }

// Lenient JSON readers: unknown texts fall back to system and velmora; a value that is not
// a string fails.
BubbleRole readBubbleRole(const Json& value, std::string_view path);
ConversationSource readConversationSource(const Json& value, std::string_view path);

// The lenient rules on plain text, as the JSON readers apply them.
BubbleRole bubbleRoleFromLenientText(std::string_view text);
ConversationSource conversationSourceFromLenientText(std::string_view text);

// One message of a conversation. Absent and empty optional lists are different values.
struct ChatBubble {
    std::string id;
    BubbleRole role = BubbleRole::user;
    std::string text;
    std::optional<std::string> timestamp;
    std::optional<std::vector<MessageSourceLink>> linkedSources;
    std::optional<std::string> reasoningSummary;
    std::optional<std::vector<std::string>> reasoningHighlights;
    std::optional<std::string> modelThinking;
    std::optional<std::vector<LocalGeneratedImage>> localImages;
    std::optional<LocalContextPack> contextPack;

    bool operator==(const ChatBubble&) const = default;
    static ChatBubble fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

}  // namespace velmora::records
