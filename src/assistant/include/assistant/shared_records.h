#pragma once
#include <string>
#include <string_view>
#include <vector>

// The chat records the turn pipeline reads or fills, with the fields it touches.
namespace velmora::assistant {

// The conversation lane: server replies, or answered by the on-device model.
enum class ConversationSource { velmora, chatGPT, privateTolva };

// "VELMORA", "CHATGPT", "PRIVATE_TOLVA".
std::string_view storageName(ConversationSource source);

enum class BubbleRole { user, assistant, system };

struct ChatBubble {
    BubbleRole role = BubbleRole::user;
    std::string text;
};

// Where tapping a link or item leads.
enum class MessageSourceDestination { profile, models, none };

struct MessageSourceLink {
    std::string id;
    std::string title;
    std::string preview;
    MessageSourceDestination destination = MessageSourceDestination::none;
    bool operator==(const MessageSourceLink&) const = default;
};

enum class LocalContextPackItemKind { privacy, localModel, stance, memoryPolicy, personalSignal, vaultDocument };

struct LocalContextPackItem {
    std::string id;
    LocalContextPackItemKind kind = LocalContextPackItemKind::privacy;
    std::string title;
    std::string preview;
    MessageSourceDestination destination = MessageSourceDestination::none;
    bool operator==(const LocalContextPackItem&) const = default;
};

// The context summary stored with an assistant reply.
struct LocalContextPack {
    std::string id;
    std::string sourceTitle;
    std::string intentTitle;
    std::string depthTitle;
    std::string summary;
    std::string privacyNote;
    int signalCount = 0;
    int vaultDocumentCount = 0;
    std::vector<LocalContextPackItem> items;
    bool operator==(const LocalContextPack&) const = default;
};

std::string_view rawValue(MessageSourceDestination destination);
std::string_view rawValue(LocalContextPackItemKind kind);

}  // namespace velmora::assistant
