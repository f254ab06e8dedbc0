#pragma once
#include <string_view>

#include "records/chat_message.h"
#include "records/local_context_pack.h"
#include "records/message_source.h"

// The chat records the turn pipeline reads or fills.
namespace velmora::assistant {

using records::BubbleRole;
using records::ChatBubble;
using records::ConversationSource;
using records::LocalContextPack;
using records::LocalContextPackItem;
using records::LocalContextPackItemKind;
using records::MessageSourceDestination;
using records::MessageSourceLink;

// "VELMORA", "CHATGPT", "PRIVATE_TOLVA".
std::string_view storageName(ConversationSource source);

}  // namespace velmora::assistant
