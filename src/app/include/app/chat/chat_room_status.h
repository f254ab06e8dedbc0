#pragma once
#include <string>
#include <vector>

#include "app/chat/chat_state.h"

// What the chat room shows around the conversation: lane title and symbol, the engine line,
// the composer's placeholder, chips and the one warning line. Read-only rules over the state.
namespace velmora::app::chat {

std::string activeThreadLaneTitle(const ChatState& state);
std::string activeThreadLaneSubtitle(const ChatState& state);
std::string activeThreadLaneSystemImage(const ChatState& state);
std::string localTolvaAvailabilityLabel(const ChatState& state);
std::string composerPlaceholder(const ChatState& state);
std::string roomEngineSummary(const ChatState& state);
std::vector<std::string> roomIdentityHighlights(const ChatState& state);
std::vector<std::string> thinkingStatusHighlights(const ChatState& state);
std::vector<std::string> activeSignals(const ChatState& state, ConversationSource source);
// The readiness warning; empty when there is nothing to warn about.
std::string assistantWarnings(const ChatState& state, bool hasSoloThread);

// Two optional warnings, each trimmed, joined with one space; none when both are empty.
std::optional<std::string> mergeWarnings(const std::optional<std::string>& first,
                                         const std::optional<std::string>& second);

}  // namespace velmora::app::chat
