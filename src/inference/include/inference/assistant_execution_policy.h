#pragma once
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::inference {

// Why a turn's context must stay on this machine.
enum class ProtectedContextReason {
    privateConversationSource,
    localOnlyDocument,
    localConversationHistory,
    privateWorldModel,
    thirdPartyPrivateData,
};

inline constexpr ProtectedContextReason kAllProtectedContextReasons[] = {
    ProtectedContextReason::privateConversationSource, ProtectedContextReason::localOnlyDocument,
    ProtectedContextReason::localConversationHistory,  ProtectedContextReason::privateWorldModel,
    ProtectedContextReason::thirdPartyPrivateData};

std::string_view rawValue(ProtectedContextReason reason);
// Exactly one of the five case names, else absent.
std::optional<ProtectedContextReason> protectedContextReasonFromRawValue(std::string_view text);
// The words used in sentences, e.g. "local-only source material".
std::string_view label(ProtectedContextReason reason);

// The reasons a turn may not go to the server; none means it may.
struct AssistantExecutionPolicy {
    std::set<ProtectedContextReason> protectedContextReasons;

    static AssistantExecutionPolicy remoteEligible() { return {}; }
    bool isRemoteEligible() const noexcept { return protectedContextReasons.empty(); }
    // The labels sorted as text and joined with ", "; empty without reasons.
    std::string protectedContextSummary() const;

    friend bool operator==(const AssistantExecutionPolicy&, const AssistantExecutionPolicy&) = default;
};

// The refusal to send protected context to the server.
class AssistantExecutionError final : public std::runtime_error {
public:
    static AssistantExecutionError protectedContextRequiresLocal(std::string summary);
    const std::string& summary() const noexcept { return summary_; }

private:
    explicit AssistantExecutionError(std::string summary);
    std::string summary_;
};

// "a", "a and b", "a, b, and c"; nothing is trimmed or removed.
std::string joinedWithOxfordComma(const std::vector<std::string>& items);

// The fields of a retrieved vault document that decide a turn's policy.
struct ExecutionPolicyDocument {
    std::string sourceID;
    std::vector<std::string> tags;
    bool isLocalOnly = false;
};

// What the retrieved documents reveal, gathered one document at a time.
struct ProtectedDocumentFacts {
    bool anyLocalOnly = false;
    bool anyWorldModel = false;
    bool anyThirdParty = false;

    template <class Tags>
    void add(bool isLocalOnly, std::string_view sourceID, const Tags& tags) {
        anyLocalOnly = anyLocalOnly || isLocalOnly;
        anyWorldModel = anyWorldModel || sourceID == "local-world-model";
        for (const auto& tag : tags) {
            anyWorldModel = anyWorldModel || std::string_view(tag) == "world-model";
            anyThirdParty = anyThirdParty || std::string_view(tag) == "third-party";
        }
    }
};

AssistantExecutionPolicy executionPolicy(bool sourceRequiresLocalModel, const ProtectedDocumentFacts& documents,
                                         bool includesLocalConversationHistory);

// The policy of a turn: its lane (whether it must be answered on this machine), the vault
// documents it retrieved (any type with isLocalOnly, sourceID and tags) and whether it
// includes local conversation history.
template <class Documents>
AssistantExecutionPolicy executionPolicy(bool sourceRequiresLocalModel, const Documents& documents,
                                         bool includesLocalConversationHistory) {
    ProtectedDocumentFacts facts;
    for (const auto& document : documents) facts.add(document.isLocalOnly, document.sourceID, document.tags);
    return executionPolicy(sourceRequiresLocalModel, facts, includesLocalConversationHistory);
}

}  // namespace velmora::inference
