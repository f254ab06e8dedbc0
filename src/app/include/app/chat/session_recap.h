#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/chat_message.h"
#include "storage/local_conversation_session.h"

// The pure rules of local conversations: titles, the rolling recap ("thread memory"),
// its badge, and the merge of sessions kept under several owner keys.
namespace velmora::app::chat {

// The first user text, trimmed; "Local conversation" when blank; cut to 42 characters.
std::string sessionTitle(std::string_view firstUserText);

// A recap of the newest turns once there are at least 4 meaningful messages; before that
// the previous recap (trimmed) or none.
std::optional<std::string> makeLocalConversationRecap(const std::vector<records::ChatBubble>& messages,
                                                      const std::optional<std::string>& previousRecap);

// Folds repeated "Earlier …" labels into one "Earlier through-line:" and collapses white space.
std::optional<std::string> cleanedLocalConversationRecap(const std::optional<std::string>& recap);

struct LocalThreadMemoryDisplayState {
    enum class Kind { recap, boundary };
    Kind kind = Kind::recap;
    std::string title;
    std::string detail;
    std::optional<std::string> preview;
    std::string systemImageName;
    bool allowsForget = false;

    bool operator==(const LocalThreadMemoryDisplayState&) const = default;

    static std::optional<LocalThreadMemoryDisplayState> make(const std::optional<std::string>& localRecap,
                                                             const std::optional<std::string>& anchorMessageID);
};

// The model a saved conversation is labelled with: the one that wrote its newest reply. A save
// that brings no new reply (the user's next message, another memory depth, a sign-out) keeps the
// label the conversation has, whichever model is active now.
struct SessionModelLabel {
    std::string id;
    std::string displayName;
};
SessionModelLabel answeringModel(const storage::LocalConversationSession* existing,
                                 const std::vector<records::ChatBubble>& kept, SessionModelLabel active);

// One list from the sessions of several owners (given in key order): a session id seen again
// replaces the kept copy only when it is newer. Newest first; equal times by id.
std::vector<storage::LocalConversationSession> mergedLocalSessions(
    const std::vector<std::vector<storage::LocalConversationSession>>& sessionsByOwner);

// Sorts newest first; equal times by id, so the order never depends on the file's order.
void sortSessionsNewestFirst(std::vector<storage::LocalConversationSession>& sessions);

}  // namespace velmora::app::chat
