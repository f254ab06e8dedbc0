#pragma once
#include <optional>
#include <string>
#include <vector>

#include "assistant/identity_settings.h"
#include "assistant/personalization_settings.h"
#include "assistant/personalization_snapshot.h"
#include "inference/device_capability.h"
#include "inference/local_model_status.h"
#include "inference/local_runtime_settings.h"
#include "records/chat_message.h"
#include "vault/local_data_vault.h"

// The controller state the chat rules read, as plain values, so the rules are plain
// functions that tests can call without a controller.
namespace velmora::app::chat {

using records::ConversationSource;

enum class WorkspacePhase { launching, signedOut, localOnly, signedIn };
enum class VelmoraReplyPath { localTolva, velmoraTolva };

struct ChatState {
    WorkspacePhase phase = WorkspacePhase::launching;
    bool privateWorkspaceLoadAllowed = true;
    bool isVerifyingCode = false;
    bool isSendingMessage = false;
    bool isBenchmarkingLocalModel = false;
    ConversationSource selectedConversationSource = ConversationSource::privateTolva;
    VelmoraReplyPath selectedVelmoraReplyPath = VelmoraReplyPath::localTolva;
    std::string draft;
    std::optional<std::string> peopleConversationName;
    const assistant::PersonalizationSnapshot* personalization = nullptr;
    assistant::PersonalizationSettings personalizationSettings;
    assistant::AssistantIdentitySettings identity;
    inference::LocalModelStatus localModelStatus =
        inference::LocalModelStatus::notInstalled(inference::LocalModelDescriptor::recommended());
    bool hasSoloThread = false;
    bool hasVerifiedLocalReply = false;
    std::optional<std::string> privateMemoryAccessNotice;
    std::vector<std::string> activeThinkingHighlights;
    inference::LocalRuntimeSettings localRuntimeSettings;
    inference::DeviceCapabilitySnapshot deviceCapability;
    const vault::LocalDataVault* localDataVault = nullptr;

    bool hasOpenWorkspace() const {
        return phase == WorkspacePhase::signedIn || phase == WorkspacePhase::localOnly;
    }
    bool modelReady() const { return localModelStatus.kind() == inference::LocalModelStatus::Kind::ready; }
    const inference::LocalModelDescriptor& activeDescriptor() const { return localModelStatus.descriptor(); }
    // localTolva on every lane but velmora, where the selected path decides.
    VelmoraReplyPath activeReplyPath() const {
        return selectedConversationSource == ConversationSource::velmora ? selectedVelmoraReplyPath
                                                                         : VelmoraReplyPath::localTolva;
    }
};

}  // namespace velmora::app::chat
