#pragma once
#include <string_view>
#include <vector>

#include "records/chat_message.h"
#include "relationships/people_vault_index.h"
#include "storage/local_conversation_session.h"
#include "vault/local_data_vault.h"

// The one place where people context enters a turn: documents about the saved people the
// message mentions (their context, their newest replay documents) and about tentative names
// the user keeps mentioning. The people facet answers through this interface; without saved
// people a turn gathers no people documents.
namespace velmora::app::chat {

struct PeopleContextRequest {
    std::string_view content;
    std::string_view recentUserContext;
    const std::vector<records::ChatBubble>& history;
    const std::vector<storage::LocalConversationSession>& localSessions;
    const vault::LocalDataVault* vault;  // none without a vault
    // The vault's people index, made when the vault last changed; none: made for this turn.
    const relationships::PeopleVaultIndex* vaultIndex = nullptr;
};

class PeopleContextSource {
public:
    virtual ~PeopleContextSource() = default;
    // In order: person context documents, replay documents per person, mention documents.
    virtual std::vector<vault::LocalDataVaultDocument> peopleDocuments(const PeopleContextRequest& request) const = 0;
};

class NoPeopleContext final : public PeopleContextSource {
public:
    std::vector<vault::LocalDataVaultDocument> peopleDocuments(const PeopleContextRequest&) const override { return {}; }
};

}  // namespace velmora::app::chat
