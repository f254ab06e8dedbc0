#pragma once
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "kept_text.h"
#include "vault/vault_date.h"

// Conversations read from a chat-service export, before they become vault documents.
namespace velmora::vault::chat_export {

struct Turn {
    bool fromUser = false;
    std::string text;
    std::optional<Date> at;
};

struct Conversation {
    std::string id;  // may be empty
    std::string title;
    std::optional<Date> createdAt;
    std::optional<Date> updatedAt;
    std::vector<Turn> turns;  // in conversation order, user and assistant only
};

using ConversationSink = std::function<void(Conversation&&)>;

// Streams conversations.json (an array of conversation objects, each with a message
// "mapping"), handing each conversation on as soon as it is complete, so memory follows
// the largest conversation rather than the file. Returns the number of conversation
// objects seen; throws LocalExportImportError(notChatExport) for other JSON.
std::size_t parseConversationsJSON(std::istream& input, const ConversationSink& sink);

// A text or Markdown transcript: "# " headings start conversations; lines such as
// "User:", "**You:**", "## ChatGPT" or "Assistant said:" start turns. A transcript
// without any turn, or with a line that is not UTF-8, gives nothing. Read line by line;
// what it keeps is counted in `kept`, and a line longer than that may still keep is refused
// (LocalExportImportError importTooLarge).
std::vector<Conversation> parseTranscript(std::istream& input, const std::string& fallbackTitle,
                                          std::optional<Date> modifiedAt, KeptText& kept);

}  // namespace velmora::vault::chat_export
