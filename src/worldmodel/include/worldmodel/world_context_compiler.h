#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/assistant_settings.h"
#include "vault/local_data_vault_document.h"
#include "worldmodel/personal_world_model.h"
#include "worldmodel/world_context_cards.h"

namespace velmora::worldmodel {

using records::AssistantMemoryPolicy;

// Which parts of the world model a turn sees, with the cards that carry them.
struct PersonalWorldContextSelection {
    std::vector<std::string> resolvedEntityIDs;
    std::vector<std::string> episodeIDs;
    std::vector<std::string> eventIDs;
    std::vector<std::string> beliefIDs;
    std::vector<std::string> supportingEvidenceIDs;
    std::vector<std::string> contradictingEvidenceIDs;
    std::vector<vault::LocalDataVaultDocument> documents;
    std::string retrievalSummary;
    friend bool operator==(const PersonalWorldContextSelection&, const PersonalWorldContextSelection&) = default;
};

struct PersonalWorldSemanticMatch {
    std::string candidateKey;  // "belief:", "episode:" or "event:" followed by the record's id
    double similarity = 0;
};

class PersonalWorldSemanticRetrieving {
public:
    virtual ~PersonalWorldSemanticRetrieving() = default;
    virtual std::string providerLabel() const = 0;
    virtual std::vector<PersonalWorldSemanticMatch> semanticMatches(std::string_view turnText) const = 0;
};

// The only retriever: no local semantic index exists, so it never matches.
class DisabledLocalSemanticRetriever final : public PersonalWorldSemanticRetrieving {
public:
    explicit DisabledLocalSemanticRetriever(std::string providerLabel = "Local semantic index not built")
        : providerLabel_(std::move(providerLabel)) {}
    std::string providerLabel() const override { return providerLabel_; }
    std::vector<PersonalWorldSemanticMatch> semanticMatches(std::string_view) const override { return {}; }

private:
    std::string providerLabel_;
};

// What the compiler reads of the turn's retrieval plan.
struct WorldContextPlan {
    enum class Intent { reflection, relationship, other };
    Intent intent = Intent::other;
    bool quickDepth = true;
    std::vector<vault::LocalDataVaultSourceKind> preferredSourceKinds;
    std::string intentTitle;
    std::string depthTitle;
};

// Any retrieval plan with `intent` (reflection, relationship, ...), `depthProfile` (quick, ...)
// and `preferredSourceKinds`, whose intent and depth have a `title(...)` found by lookup.
template <class Plan>
WorldContextPlan worldContextPlan(const Plan& plan) {
    using Intent = decltype(plan.intent);
    using Depth = decltype(plan.depthProfile);
    WorldContextPlan facts;
    facts.intent = plan.intent == Intent::reflection     ? WorldContextPlan::Intent::reflection
                   : plan.intent == Intent::relationship ? WorldContextPlan::Intent::relationship
                                                         : WorldContextPlan::Intent::other;
    facts.quickDepth = plan.depthProfile == Depth::quick;
    facts.preferredSourceKinds.assign(plan.preferredSourceKinds.begin(), plan.preferredSourceKinds.end());
    facts.intentTitle = std::string(title(plan.intent));
    facts.depthTitle = std::string(title(plan.depthProfile));
    return facts;
}

// What a compile needs of one world model, prepared once per model value: lookup tables, the
// names' whole-word patterns and each record's keywords. Holds pointers into the model, which
// must outlive it unchanged; rebuild it whenever the published model changes.
class PersonalWorldContextIndex final {
public:
    explicit PersonalWorldContextIndex(const PersonalWorldModel& model);
    ~PersonalWorldContextIndex();
    PersonalWorldContextIndex(const PersonalWorldContextIndex&) = delete;
    PersonalWorldContextIndex& operator=(const PersonalWorldContextIndex&) = delete;

    const PersonalWorldModel& model() const;
    // The same entities as PersonalWorldModel::entitiesMentioned, from the prepared patterns.
    std::vector<const PersonalEntity*> entitiesMentioned(std::string_view text) const;

    struct Prepared;
    const Prepared& prepared() const { return *prepared_; }

private:
    std::unique_ptr<Prepared> prepared_;
};

// Scores the model's beliefs, episodes and events against a turn with fixed weights and renders
// the best of them, at most maxDocuments, as cards. No model call; never fails.
namespace PersonalWorldContextCompiler {

PersonalWorldContextSelection compile(const PersonalWorldContextIndex& index, std::string_view query,
                                      std::string_view recentContext, const WorldContextPlan& plan,
                                      AssistantMemoryPolicy memoryPolicy, int maxDocuments,
                                      const PersonalWorldSemanticRetrieving& semanticRetriever, Date now,
                                      const WorldContextDateFormatter& dates = WorldContextDateFormatter::current());

// One-off form that prepares the model on the spot; a caller compiling every turn keeps an index.
inline PersonalWorldContextSelection compile(const PersonalWorldModel& model, std::string_view query,
                                             std::string_view recentContext, const WorldContextPlan& plan,
                                             AssistantMemoryPolicy memoryPolicy, int maxDocuments,
                                             const PersonalWorldSemanticRetrieving& semanticRetriever, Date now) {
    return compile(PersonalWorldContextIndex(model), query, recentContext, plan, memoryPolicy, maxDocuments,
                   semanticRetriever, now);
}

// A ranked candidate's key ("belief:", "episode:" or "event:" and its id) and score.
struct ScoredCandidate {
    std::string key;
    long long score = 0;
    friend bool operator==(const ScoredCandidate&, const ScoredCandidate&) = default;
};

// Every candidate with a signal and enough score, best first, as compile ranks them.
std::vector<ScoredCandidate> candidateScores(const PersonalWorldContextIndex& index, std::string_view query,
                                             std::string_view recentContext, const WorldContextPlan& plan,
                                             AssistantMemoryPolicy memoryPolicy,
                                             const PersonalWorldSemanticRetrieving& semanticRetriever, Date now);

// Lower-cased words of more than two characters, split at anything that is not a letter, mark
// or number, without the stop words.
std::vector<std::string> keywords(std::string_view text);

// The list without repeats, each at its first position.
std::vector<std::string> uniqued(const std::vector<std::string>& values);

}  // namespace PersonalWorldContextCompiler
}  // namespace velmora::worldmodel
