#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/chat_state.h"
#include "records/chat_message.h"

// The rules of sending a turn and of what surrounds it: whether the composer may send, why
// not, the provider labels, the recovery sentence after a failed private reply, the greeting
// of a fresh conversation and the server lane's messages.
namespace velmora::app::chat {

bool isComposerImageRequest(const ChatState& state);
bool canSendMessages(const ChatState& state);
std::string disabledSendMessage(const ChatState& state);

namespace refusal {
inline constexpr std::string_view kPeopleDraftComposer =
    "This draft came from People. Return to Private Tolva to keep it on this device.";
inline constexpr std::string_view kProfileLoading = "Your profile is still loading. Try again in a moment.";
inline constexpr std::string_view kPetNoWorkspace = "Open and unlock your private workspace first.";
}  // namespace refusal

std::string defaultProviderLabel(const ChatState& state);
std::string decorateProviderLabel(const ChatState& state, std::string_view label);
// "<display name> local • <backend label>", the label a local reply is known by.
std::string localProviderLabel(std::string_view modelDisplayName, std::string_view backendLabel);

// How a failed or stopped private reply reads in the recovery card.
struct LocalRecoveryState {
    std::string message;
    std::optional<std::string> detail;
    bool canRetryWithVelmora = false;
    bool operator==(const LocalRecoveryState&) const = default;
};

struct LocalFailure {
    bool stopped = false;
    bool timedOut = false;
    std::string description;
    bool partialKept = false;
};
LocalRecoveryState localRecoveryState(const LocalFailure& failure, const inference::LocalModelDescriptor& descriptor,
                                      bool canRetryWithVelmora);

// The greeting of a fresh conversation; newID makes the bubble's id.
records::ChatBubble makeFreshLocalMessage(const ChatState& state, const assistant::PersonalizationSnapshot& snapshot,
                                          const std::function<std::string()>& newID);
std::string importedContextSummary(const assistant::PersonalizationSnapshot& snapshot);
std::vector<records::ChatBubble> remoteVelmoraMessages(const assistant::PersonalizationSnapshot& snapshot,
                                                       const std::function<std::string()>& newID);
// A server thread message as a chat bubble (bot messages are the assistant's).
records::ChatBubble bubbleFromThreadMessage(const records::ChatThreadMessage& message);

}  // namespace velmora::app::chat
