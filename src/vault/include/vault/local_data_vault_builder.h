#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vault/local_data_vault.h"

namespace velmora::vault {

// The account's data for a vault sync, as plain values the controller fills from the
// account server's records.
struct LocalDataVaultAccountPayload {
    struct Profile {
        std::string displayName;
        std::vector<std::pair<std::string, std::string>> details;  // label, value; empty values skipped
        std::optional<nlohmann::ordered_json> raw;                 // kept as the source's raw payload
    };
    struct Trait {
        std::string id;
        std::string name;
        std::string description;
        double value = 0;  // strength, 0...1
    };
    struct Memory {
        std::string id;
        std::string value;
        std::optional<std::string> category;
        std::optional<Date> createdAt;
    };
    struct Connection {
        ConnectionProvider provider = ConnectionProvider::youtube;
        nlohmann::ordered_json data;  // the connected app's payload
    };
    struct ThreadMessage {
        bool fromUser = false;
        std::string content;
        std::optional<Date> createdAt;
    };
    struct Thread {
        std::string id;
        std::string title;
        std::optional<Date> updatedAt;
        std::vector<ThreadMessage> messages;  // oldest first
    };

    Profile profile;
    std::vector<Trait> traits;  // strongest first
    std::vector<Memory> memories;
    std::vector<Connection> connections;
    std::vector<Thread> threads;  // most recently updated first
};

// One approved insight of a replay of the user's sent messages, as plain values.
struct RelationshipReplayInsightInput {
    std::string id;
    std::string kind;  // the insight kind's name, e.g. "care"
    std::string title;
    std::string summary;
    double confidence = 0;
    int evidenceCount = 0;
};
struct RelationshipReplayDraftInput {
    std::string id;
    std::string localConversationTitle;
    std::string dateRangeLabel;  // names the analysed range
    int analyzedSentMessageCount = 0;
    std::vector<RelationshipReplayInsightInput> insights;
};
struct RelationshipPersonInput {
    std::string id;
    std::string name;
    std::vector<std::string> aliases;
};

class LocalDataVaultBuilder final {
public:
    static constexpr std::string_view kRelationshipReplaySourceID = "local-relationship-replay";
    static constexpr std::string_view kTolvaReadSourceID = "local-tolva-read";

    // The owner's vault of the account's sources: profile, traits, memories, threads, one
    // source per connected app and the assistant's own read. Cannot fail.
    static LocalDataVault build(std::string_view ownerKey, const LocalDataVaultAccountPayload& payload, Date now);

    // The approved insights as the relationship-replay source; nullopt when none of the
    // draft's insights is selected.
    static std::optional<LocalDataVaultSourceBackup> relationshipReplaySource(
        const RelationshipReplayDraftInput& draft, const std::set<std::string>& selectedInsightIDs,
        const std::optional<RelationshipPersonInput>& person, Date syncedAt);

    // Lower-cased pieces between characters that are not letters, marks or digits, joined
    // by "-": "Zoë's  Café!" -> "zoë-s-café".
    static std::string slug(std::string_view text);
    // "SHORT_TERM" -> "lighter connection", "LONG_TERM" -> "long-term connection", in order.
    static std::vector<std::string> relationshipGoals(const std::vector<std::string>& relationshipTerms);
};

}  // namespace velmora::vault
