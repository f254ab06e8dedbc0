#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/local_conversation_session.h"
#include "vault/local_data_vault.h"
#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel {

// Rebuilds the source-bound part of the world model from the vault, the saved people and the
// local conversations (the user's own messages); what the user reviewed and what consolidation made is kept untouched.
//
// Source-bound: evidence whose provenance names this adapter, and the person entities it
// made (ids "entity:person:" + person id, without a derivation). Everything else, beliefs,
// events, episodes, relations, the checkpoint and parked proposals included, is kept as it
// was. Ids derive from source ids, so unchanged input gives back an equal model, and the
// model's updatedAt moves only when something changed.
class PersonalWorldModelAdapter final {
public:
    static constexpr std::string_view kAdapterID = "local-world-model-adapter";
    static constexpr std::string_view kPersonEntityPrefix = "entity:person:";
    static constexpr std::string_view kLocalConversationsSourceID = "local-conversations";
    // A replay document about a saved person carries this tag followed by the person's id.
    static constexpr std::string_view kPersonTagPrefix = "person-id-";

    // What the adapter reads of a saved person.
    struct Person {
        std::string id;
        std::string name;
        std::vector<std::string> aliases;
        Date createdAt{};
        Date updatedAt{};
    };

    // Never fails. A vault of another owner is not read.
    static PersonalWorldModel merging(const PersonalWorldModel& base, const vault::LocalDataVault* vault,
                                      const std::vector<Person>& people,
                                      const std::vector<storage::LocalConversationSession>& localSessions,
                                      Date now);

    static std::string personEntityID(std::string_view personID);
    static std::string documentEvidenceID(const vault::LocalDataVaultDocument& document);
    static std::string messageEvidenceID(std::string_view sessionID, std::string_view messageID);
};

}  // namespace velmora::worldmodel
