#pragma once
#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/workspace/published.h"
#include "assistant/personalization_snapshot.h"
#include "records/chat_message.h"
#include "relationships/relationship_person.h"
#include "storage/local_conversation_session.h"
#include "vault/local_data_vault.h"
#include "worldmodel/personal_world_model.h"
#include "worldmodel/personal_world_model_adapter.h"

namespace velmora::app {

// The decrypted state of the open workspace in its typed form; AppModel publishes the
// views' copies. Dropped whole by the lock.
struct PrivateWorkspace {
    std::optional<assistant::PersonalizationSnapshot> personalization;
    PublishedList<records::ChatBubble> messages;
    PublishedList<storage::LocalConversationSession> localSessions;
    PublishedVault localDataVault;
    PublishedWorldModel personalWorldModel;
};

// Steps of opening a workspace that belong to other facets (chat, vault). A facet that
// owns a step installs it when it is created; until then the plain default runs.
struct WorkspaceHooks {
    // Greeting bubbles of a fresh conversation.
    std::function<std::vector<records::ChatBubble>(const assistant::PersonalizationSnapshot&)> freshLocalMessages;
    // The server lane's timeline.
    std::function<std::vector<records::ChatBubble>(const assistant::PersonalizationSnapshot&)> remoteVelmoraMessages;
    std::function<void()> reconcileVelmoraReplyPath;
    std::function<void()> restoreLatestLocalSessionIfAvailable;
    std::function<void()> saveActiveLocalSessionIfNeeded;
    std::function<void()> persistActiveLocalSessionSelection;
    std::function<QString()> defaultProviderLabel;
    std::function<QString(bool hasSoloThread)> assistantWarnings;
    // The vault sync the signed-in load starts in the background when the gate allows it.
    std::function<void()> syncLocalDataVault;
    // The saved people of the owner whose vault loaded, read on a worker with it; and
    // forgetting them.
    std::function<void(const std::string& ownerKey, std::vector<relationships::RelationshipPerson>)>
        applyRelationshipPeople;
    std::function<void()> dropRelationshipPeople;
    // The saved people as the world model's adapter reads them.
    std::function<std::vector<worldmodel::PersonalWorldModelAdapter::Person>()> worldModelPeople;
    // The wallet facet's list: loaded with the account's workspace, forgotten by resets.
    std::function<void()> loadLocalWallets;
    std::function<void()> dropLocalWallets;
    // The owner's generated pictures, loaded with the account's workspace.
    std::function<void()> loadLocalGeneratedImages;
    // Recounts the local storage report after a change of stored files.
    std::function<void()> refreshLocalStorageReport;
    // The life-context facet's tracker: stopped when a restore opens no account, and started
    // (or stopped) for the owner whose vault was just loaded (none: the load failed or had no owner).
    std::function<void()> stopActivityTracking;
    std::function<void(const std::optional<std::string>& ownerKey)> lifeContextVaultLoaded;
    // The runtime self-probe: the last step of start-up.
    std::function<QCoro::Task<>()> runtimeSelfProbe;
};

// Sessions of several owner keys merged by id, the newest copy of each kept, newest first.
std::vector<storage::LocalConversationSession> mergedLocalSessions(
    const std::vector<std::vector<storage::LocalConversationSession>>& perOwner);

// The sessions to copy to the primary owner key: missing there, or strictly newer than the
// copy there. A damaged store holding one id twice compares against the newest copy.
std::vector<storage::LocalConversationSession> sessionsToCopyToPrimaryOwner(
    const std::vector<storage::LocalConversationSession>& sessions,
    const std::vector<storage::LocalConversationSession>& storedUnderPrimary);

}  // namespace velmora::app
