#pragma once
#include "messages/mac_messages_reader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::app::messages {

// One conversation with the title the companion gives it (its contact's name, else its own).
struct TitledConversation {
    velmora::messages::MacMessagesConversation conversation;
    std::string title;
};

// The titles the rows show, by conversation id: a phone number written as sign-in writes it,
// and, where two conversations would read the same (one number over iMessage and SMS), each
// followed by the day of its last message, then its message count, then its number in the list
// of that title, until they read apart.
std::map<std::int64_t, std::string> shownConversationTitles(const std::vector<TitledConversation>& conversations);

}  // namespace velmora::app::messages
