#include "app/chat/turn_rules.h"

#include "assistant/text.h"
#include "app/chat/image_request.h"
#include "app/chat/model_output_cleanup.h"
#include "inference/assistant_execution_policy.h"
#include "platform/linux_wording.h"

namespace velmora::app::chat {

namespace {

using Kind = inference::LocalModelStatus::Kind;
using inference::LocalModelDescriptor;

constexpr std::string_view kBullet = " \xE2\x80\xA2 ";

}  // namespace

bool isComposerImageRequest(const ChatState& state) {
    return !state.peopleConversationName && detectsLocalImageRequest(state.draft);
}

bool canSendMessages(const ChatState& state) {
    if (!state.hasOpenWorkspace() || !state.privateWorkspaceLoadAllowed) return false;
    if (state.isVerifyingCode || state.isSendingMessage || state.isBenchmarkingLocalModel) return false;
    if (state.peopleConversationName && state.selectedConversationSource != ConversationSource::privateTolva) {
        return false;
    }
    if (!state.personalization) return false;
    if (isComposerImageRequest(state)) return true;
    if (records::requiresLocalModel(state.selectedConversationSource)) return state.modelReady();
    if (state.selectedVelmoraReplyPath == VelmoraReplyPath::velmoraTolva) {
        return state.phase == WorkspacePhase::signedIn && state.hasSoloThread;
    }
    return state.modelReady();
}

std::string disabledSendMessage(const ChatState& state) {
    const auto& descriptor = state.activeDescriptor();
    if (state.peopleConversationName && state.selectedConversationSource != ConversationSource::privateTolva) {
        return "This People draft stays private. Return to Private Tolva to edit or send it.";
    }
    if (state.localModelStatus.kind() == Kind::unsupported) {
        return platform::linuxWording(
            "{} is not currently listed in Google's public iPhone runtime support. Switch to {}, {}, {}.",
            {descriptor.displayName, LocalModelDescriptor::gemma3nE2B().displayName,
             LocalModelDescriptor::qwen3_0_6B().displayName, LocalModelDescriptor::gemma31B().displayName});
    }
    if (state.activeReplyPath() == VelmoraReplyPath::velmoraTolva) {
        return state.hasSoloThread ? "Reply sending is unavailable right now."
                                   : "Tolva needs an existing synced Velmora thread before it can reply.";
    }
    switch (state.localModelStatus.kind()) {
        case Kind::notInstalled: return "Download " + descriptor.displayName + " before Private Tolva can reply locally.";
        case Kind::installedButRuntimeUnavailable:
            return platform::linuxWording(
                "{} is installed, but Private Tolva needs the Mac local runtime before it can answer without sending "
                "chat upstream. Remote Tolva is still available.",
                {descriptor.displayName});
        default: break;
    }
    return "Private Tolva is unavailable right now.";
}

std::string defaultProviderLabel(const ChatState& state) {
    if (state.activeReplyPath() == VelmoraReplyPath::velmoraTolva) {
        return state.hasSoloThread ? "Velmora continuity \xE2\x80\xA2 API" : "Velmora continuity unavailable";
    }
    return state.modelReady() ? "Tolva \xE2\x80\xA2 Private local" : "Private Tolva unavailable";
}

std::string decorateProviderLabel(const ChatState& state, std::string_view label) {
    if (state.activeReplyPath() == VelmoraReplyPath::velmoraTolva) return "Velmora continuity \xE2\x80\xA2 API";
    if (state.selectedConversationSource == ConversationSource::privateTolva) return "Tolva \xE2\x80\xA2 Private local";
    if (label.find(" local \xE2\x80\xA2 ") != std::string_view::npos) return "Tolva \xE2\x80\xA2 " + std::string(label);
    return "Tolva \xE2\x80\xA2 Local model";
}

std::string localProviderLabel(std::string_view modelDisplayName, std::string_view backendLabel) {
    return std::string(modelDisplayName) + " local" + std::string(kBullet) + std::string(backendLabel);
}

LocalRecoveryState localRecoveryState(const LocalFailure& failure, const LocalModelDescriptor& descriptor,
                                      bool canRetryWithVelmora) {
    LocalRecoveryState state;
    state.canRetryWithVelmora = canRetryWithVelmora;
    if (failure.stopped) {
        state.message = failure.partialKept
                            ? "Stopped. Your message and partial reply are still here. You can try again locally."
                            : "Stopped. Your message is still here. Try again whenever you\xE2\x80\x99re ready.";
        return state;
    }
    state.detail = failure.description;
    const bool backendStart = isBackendInitializationFailure(failure.description);
    if (failure.timedOut) {
        state.message =
            "Tolva couldn\xE2\x80\x99t finish on this device in time. Your message is still here, and nothing was sent "
            "to the cloud. Try again or choose a lighter model.";
    } else if (descriptor.runtimeSupport.isExperimental() && backendStart) {
        state.message = descriptor.compactDisplayName() +
                        (canRetryWithVelmora ? " failed to start locally here. Try safer settings, switch models, or "
                                               "retry with Velmora."
                                             : " failed to start locally here. Try safer settings or switch models.");
    } else if (canRetryWithVelmora) {
        state.message = "The active local model hit a problem. Reset, switch models, or retry with Velmora.";
    } else {
        state.message =
            "Tolva couldn\xE2\x80\x99t reply on this device. Your message is still here. Try again, or choose a lighter "
            "model.";
    }
    return state;
}

std::string importedContextSummary(const assistant::PersonalizationSnapshot& snapshot) {
    const auto& bundle = snapshot.contextBundle;
    std::vector<std::string> facts;
    for (std::size_t i = 0; i < bundle.profileFacts.size() && i < 2; ++i) facts.push_back(bundle.profileFacts[i].value);
    std::vector<std::string> traits;
    for (std::size_t i = 0; i < bundle.standoutTraits.size() && i < 2; ++i) {
        traits.push_back(bundle.standoutTraits[i].name);
    }
    std::vector<std::string> parts;
    parts.push_back(facts.empty() ? "Imported Velmora context is loaded"
                                  : "Imported Velmora context includes " + inference::joinedWithOxfordComma(facts));
    if (!traits.empty()) parts.push_back("standout traits like " + inference::joinedWithOxfordComma(traits));
    std::vector<std::string> ready;
    if (!bundle.recaps.empty()) ready.emplace_back("recent recaps");
    if (!bundle.memories.empty()) ready.emplace_back("memory anchors");
    if (!ready.empty()) parts.push_back(assistant::text::joined(ready, " and ") + " are ready for this session");
    return assistant::text::joined(parts, "; ") + ".";
}

records::ChatBubble makeFreshLocalMessage(const ChatState& state, const assistant::PersonalizationSnapshot& snapshot,
                                          const std::function<std::string()>& newID) {
    const auto model = state.activeDescriptor().displayName;
    const auto kind = state.localModelStatus.kind();
    const bool ready = kind == Kind::ready;
    std::string text;
    if (state.phase != WorkspacePhase::signedIn && !ready) {
        text = "Choose a local model in Models, then start with whatever's on your mind. No account needed.";
    } else if (state.selectedConversationSource == ConversationSource::privateTolva) {
        switch (kind) {
            case Kind::ready:
                text = "A little space to think things through. Start with whatever\xE2\x80\x99s on your mind\xE2\x80\x94"
                       "this conversation stays on this device. No imports needed.";
                break;
            case Kind::unsupported:
                text = "Private Tolva is selected, but " + model +
                       " is not supported by this local runtime. This chat stays off the Velmora solo thread.";
                break;
            case Kind::installedButRuntimeUnavailable:
                text = platform::linuxWording(
                    "Private Tolva can see {} installed, but this Mac app still needs a local runtime before it can "
                    "answer privately. This chat stays off the Velmora solo thread; local vault context can still "
                    "shape the workspace.",
                    {model});
                break;
            case Kind::notInstalled:
                text = "Private Tolva is ready to be a machine-only thread once a local model is installed. This chat "
                       "will stay off the Velmora solo thread and can use the on-device vault snapshot once it replies "
                       "locally.";
                break;
        }
    } else if (ready) {
        text = "Tolva is ready locally in " + std::string(assistant::title(state.identity.mode)) + " mode with " +
               assistant::text::lowercased(assistant::title(state.identity.memoryPolicy)) + ". " +
               importedContextSummary(snapshot);
    } else if (snapshot.recentSoloThread) {
        text = "Your Velmora continuity is loaded. " + importedContextSummary(snapshot) +
               " You can keep using the remote solo thread now or switch on a local model to let Tolva reply privately "
               "on-device.";
    } else {
        text = platform::linuxWording("Your Velmora profile is loaded. {} Download an iPhone-supported model to let Tolva "
                                      "start a fresh private conversation on-device.",
                                      {importedContextSummary(snapshot)});
    }
    records::ChatBubble bubble;
    bubble.id = newID();
    bubble.role = records::BubbleRole::system;
    bubble.text = std::move(text);
    return bubble;
}

records::ChatBubble bubbleFromThreadMessage(const records::ChatThreadMessage& message) {
    records::ChatBubble bubble;
    bubble.id = message.id;
    bubble.role = message.senderType == records::MessageSender::bot ? records::BubbleRole::assistant
                                                                    : records::BubbleRole::user;
    bubble.text = message.content;
    bubble.timestamp = message.createdAt;
    return bubble;
}

std::vector<records::ChatBubble> remoteVelmoraMessages(const assistant::PersonalizationSnapshot& snapshot,
                                                       const std::function<std::string()>& newID) {
    std::vector<records::ChatBubble> bubbles;
    if (snapshot.recentSoloThread && !snapshot.recentSoloThread->messages.empty()) {
        for (const auto& message : snapshot.recentSoloThread->messages) bubbles.push_back(bubbleFromThreadMessage(message));
        return bubbles;
    }
    records::ChatBubble bubble;
    bubble.id = newID();
    bubble.role = records::BubbleRole::system;
    bubble.text =
        "Your Velmora continuity is loaded. Replies can use the continuity fallback until a local model is ready.";
    bubbles.push_back(std::move(bubble));
    return bubbles;
}

}  // namespace velmora::app::chat
