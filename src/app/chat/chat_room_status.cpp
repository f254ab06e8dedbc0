#include "app/chat/chat_room_status.h"

#include "assistant/text.h"
#include "platform/linux_wording.h"

namespace velmora::app::chat {

namespace {

using Kind = inference::LocalModelStatus::Kind;
using records::ConversationSource;

std::string modeTitle(const ChatState& state) { return std::string(assistant::title(state.identity.mode)); }
std::string memoryTitle(const ChatState& state) { return std::string(assistant::title(state.identity.memoryPolicy)); }

std::string statusCompactName(const ChatState& state) { return state.activeDescriptor().compactDisplayName(); }
std::string statusName(const ChatState& state) { return state.activeDescriptor().displayName; }

}  // namespace

std::string activeThreadLaneTitle(const ChatState& state) {
    if (state.selectedConversationSource == ConversationSource::velmora &&
        state.selectedVelmoraReplyPath == VelmoraReplyPath::velmoraTolva) {
        return "Tolva";
    }
    return "Private Tolva";
}

std::string activeThreadLaneSubtitle(const ChatState& state) {
    if (state.selectedConversationSource == ConversationSource::velmora &&
        state.selectedVelmoraReplyPath == VelmoraReplyPath::velmoraTolva) {
        return state.hasSoloThread ? "Synced Velmora solo thread" : "Needs a Velmora solo thread";
    }
    return localTolvaAvailabilityLabel(state);
}

std::string activeThreadLaneSystemImage(const ChatState& state) {
    switch (state.selectedConversationSource) {
        case ConversationSource::chatGPT: return "square.and.arrow.down.on.square";
        case ConversationSource::privateTolva: return "lock.fill";
        case ConversationSource::velmora: break;
    }
    return state.selectedVelmoraReplyPath == VelmoraReplyPath::velmoraTolva ? "heart.text.square.fill" : "sparkles";
}

std::string localTolvaAvailabilityLabel(const ChatState& state) {
    const auto name = statusCompactName(state);
    switch (state.localModelStatus.kind()) {
        case Kind::notInstalled: return "Download " + name;
        case Kind::unsupported: return name + " not supported here";
        case Kind::installedButRuntimeUnavailable: return platform::linuxWording("{} installed, Mac runtime needed", {name});
        case Kind::ready: break;
    }
    return state.hasVerifiedLocalReply ? "Basic local check passed" : name + " installed \xC2\xB7 check a reply";
}

std::string composerPlaceholder(const ChatState& state) {
    if (state.isSendingMessage) {
        if (state.activeReplyPath() == VelmoraReplyPath::velmoraTolva) return "Tolva is replying\xE2\x80\xA6";
        if (state.modelReady()) return state.activeDescriptor().compactDisplayName() + " is replying\xE2\x80\xA6";
    }
    if (state.selectedConversationSource == ConversationSource::privateTolva) return platform::linuxWording("Ask privately on this Mac\u2026");
    if (state.localModelStatus.kind() == Kind::unsupported) {
        return statusCompactName(state) + " is not supported here. Switch models.";
    }
    return "Ask with Velmora context\xE2\x80\xA6";
}

std::string roomEngineSummary(const ChatState& state) {
    const auto name = statusName(state);
    switch (state.localModelStatus.kind()) {
        case Kind::notInstalled: return "No local model is installed yet.";
        case Kind::unsupported: return platform::linuxWording("{} is selected, but it does not run cleanly on this Mac yet.", {name});
        case Kind::installedButRuntimeUnavailable:
            return name + " is installed, but this build is still missing the linked runtime.";
        case Kind::ready: break;
    }
    return name + " is live locally.";
}

std::vector<std::string> roomIdentityHighlights(const ChatState& state) {
    std::vector<std::string> chips{"Tolva", modeTitle(state), memoryTitle(state), activeThreadLaneTitle(state)};
    if (state.modelReady()) chips.push_back(state.activeDescriptor().compactDisplayName());
    if (state.personalization) {
        const auto& bundle = state.personalization->contextBundle;
        if (!bundle.profileFacts.empty()) chips.push_back(bundle.profileFacts.front().value);
        if (!bundle.standoutTraits.empty()) chips.push_back(bundle.standoutTraits.front().name);
    }
    return assistant::text::uniqued(chips);
}

std::vector<std::string> thinkingStatusHighlights(const ChatState& state) {
    if (!state.activeThinkingHighlights.empty()) return state.activeThinkingHighlights;
    std::vector<std::string> chips{modeTitle(state), "Velmora context"};
    if (const auto preset =
            inference::matchingPreset(state.localRuntimeSettings, state.activeDescriptor(), state.deviceCapability)) {
        chips.emplace_back(inference::title(*preset));
    }
    const auto signals = activeSignals(state, ConversationSource::velmora);
    for (std::size_t i = 0; i < signals.size() && i < 2; ++i) chips.push_back(signals[i]);
    chips = assistant::text::uniqued(chips);
    if (chips.size() > 4) chips.resize(4);
    return chips;
}

std::vector<std::string> activeSignals(const ChatState& state, ConversationSource source) {
    if (!state.personalization) return {};
    const auto& snapshot = *state.personalization;
    const auto& bundle = snapshot.contextBundle;
    const auto& settings = state.personalizationSettings;
    std::vector<std::string> signals;
    if (source == ConversationSource::privateTolva) {
        signals.emplace_back("Private local thread");
        if (settings.includeTraits && !bundle.standoutTraits.empty()) signals.emplace_back("Inferred traits");
        if (state.localDataVault && state.localDataVault->tolvaReadBackup()) signals.emplace_back("Tolva's local read");
        if (state.localDataVault && state.localDataVault->firstSource(vault::LocalDataVaultSourceKind::localChatGPT)) {
            signals.emplace_back("Private ChatGPT upload");
        }
        return signals;
    }
    signals.emplace_back("Profile facts");
    if (settings.includeTraits && !bundle.standoutTraits.empty()) signals.emplace_back("Standout traits");
    if (settings.includeConnectedSources && !snapshot.connectedSources.empty()) signals.emplace_back("Connected sources");
    if (settings.includeLifeThreads && !snapshot.lifeThreads.empty()) signals.emplace_back("Life threads");
    if (settings.includeMemories && !bundle.memories.empty()) signals.emplace_back("Memories");
    if (settings.includeRecentSoloThread && !bundle.recaps.empty()) signals.emplace_back("Recaps");
    if (settings.includeChatGPTTopics && !snapshot.chatGPTTopics.empty()) signals.emplace_back("ChatGPT topics");
    if (settings.includeChatGPTCustomInstructions && snapshot.chatGPTCustomInstructions &&
        !snapshot.chatGPTCustomInstructions->empty()) {
        signals.emplace_back("Custom instructions");
    }
    return signals;
}

std::string assistantWarnings(const ChatState& state, bool hasSoloThread) {
    std::vector<std::string> parts;
    if (state.privateMemoryAccessNotice && !assistant::text::isBlank(*state.privateMemoryAccessNotice)) {
        parts.push_back(*state.privateMemoryAccessNotice);
    }
    const auto name = statusName(state);
    switch (state.localModelStatus.kind()) {
        case Kind::notInstalled: parts.push_back(platform::linuxWording("Open Models to download a local model for replies on this Mac.")); break;
        case Kind::unsupported: break;
        case Kind::installedButRuntimeUnavailable:
            parts.push_back(platform::linuxWording(
                "{} is installed, but this build is still missing the linked LiteRT-LM runtime.", {name}));
            break;
        case Kind::ready:
            parts.push_back(state.activeDescriptor().runtimeSupport.isExperimental()
                                ? platform::linuxWording("{} local runtime is ready in experimental mode on this Mac.", {name})
                                : name + " local runtime is ready.");
            break;
    }
    if (state.phase == WorkspacePhase::signedIn && !state.modelReady() && !hasSoloThread) {
        parts.emplace_back(
            "Velmora context is loaded, but sending replies still needs a local model because this account has no "
            "solo thread.");
    }
    return assistant::text::joined(parts, " ");
}

std::optional<std::string> mergeWarnings(const std::optional<std::string>& first,
                                         const std::optional<std::string>& second) {
    std::vector<std::string> parts;
    for (const auto* warning : {&first, &second}) {
        if (!*warning) continue;
        auto trimmedWarning = assistant::text::trimmed(**warning);
        if (!trimmedWarning.empty()) parts.push_back(std::move(trimmedWarning));
    }
    if (parts.empty()) return std::nullopt;
    return assistant::text::joined(parts, " ");
}

}  // namespace velmora::app::chat
