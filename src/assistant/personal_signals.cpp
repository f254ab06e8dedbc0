#include "assistant/personal_signals.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "assistant/prompt_text.h"
#include "assistant/text.h"
#include "vault/local_data_vault_builder.h"

namespace velmora::assistant {

std::string_view title(PersonalSignalKind kind) {
    using K = PersonalSignalKind;
    switch (kind) {
    case K::occupation: return "Occupation";
    case K::goals: return "Relationship goals";
    case K::trait: return "Traits";
    case K::memory: return "Memories";
    case K::connectedSource: return "Connected sources";
    case K::lifeThread: return "Life threads";
    case K::recentSoloThread: return "Recent solo thread";
    case K::chatGPTTopic: return "ChatGPT topics";
    case K::chatGPTCustomInstructions: return "Custom instructions";
    }
    return "";
}

namespace AssistantPromptBuilder {
namespace {

using K = PersonalSignalKind;
using Row = std::array<int, 9>;

// Adjustment rows, indexed by signal kind in declaration order.
constexpr Row kIntentRows[] = {
    {0, 0, 3, 3, 0, 0, 3, 0, 0},  // attunedChat
    {0, 4, 4, 4, 0, 0, 4, 0, 0},  // advice
    {0, 0, 0, 4, 4, 4, 0, 0, 0},  // planning
    {4, 0, 4, 4, 0, 4, 0, 0, 0},  // reflection
    {0, 5, 5, 5, 0, 0, 5, 0, 0},  // relationship
    {0, 0, 0, 4, 0, 4, 0, 4, 4},  // creative
    {0, 0, 3, 3, 0, 3, 3, 0, 0},  // survival
};
constexpr Row kModeRows[] = {
    {0, 0, 3, 3, 0, 0, 3, 0, 0},  // companion
    {4, 0, 0, 0, 4, 4, 0, 0, 4},  // builder
    {0, 5, 5, 5, 0, 0, 5, 0, 0},  // romantic
    {4, 4, 0, 0, 0, 4, 4, 0, 0},  // strategy
    {0, 0, 5, 5, 0, 5, 0, 5, 0},  // lore
};
constexpr Row kPolicyRows[] = {
    {2, 0, 0, -1, -1, 2, 2, 0, 2},  // light
    {0, 0, 2, 2, 0, 2, 2, 0, 0},    // steady
    {1, 4, 4, 4, 1, 4, 4, 1, 1},    // deep
};
constexpr Row kDepthRows[] = {
    {2, 0, 0, 0, 0, 0, 2, 0, 2},  // quick
    {0, 0, 1, 1, 0, 0, 1, 0, 0},  // balanced
    {1, 3, 3, 3, 1, 3, 3, 1, 1},  // deep
};
constexpr Row kLaneRows[] = {
    {0, 0, 3, 3, 0, 0, 6, 1, 1},  // velmora
    {0, 0, 3, 3, 0, 0, 4, 4, 6},  // chatGPT
    {3, 3, 6, 7, 4, 6, 7, 4, 4},  // privateTolva
};

const std::unordered_set<std::string>& stopWords() {
    static const std::unordered_set<std::string> words = {
        "about", "after", "again", "also", "because", "been", "being", "could", "from", "have", "into",
        "just",  "like",  "really", "should", "that", "them", "then", "they", "this", "what", "when",
        "with",  "would", "your", "you", "hello", "hey", "hiii", "hii", "hi", "please"};
    return words;
}

PersonalSignalCandidate candidate(std::string id, std::string title, std::string preview, std::string linePrefix,
                                  std::string_view body, K kind, int priority) {
    PersonalSignalCandidate c;
    c.id = std::move(id);
    c.title = std::move(title);
    c.preview = std::move(preview);
    c.destination = MessageSourceDestination::profile;
    c.promptLine = std::move(linePrefix);
    c.promptLine += body;
    c.kind = kind;
    c.basePriority = priority;
    c.keywords = keywords(body);
    return c;
}

std::string slug(std::string_view text) { return vault::LocalDataVaultBuilder::slug(text); }

template <typename Add>
void eachUpTo(const std::vector<std::string>& items, std::size_t cap, Add add) {
    for (std::size_t i = 0; i < items.size() && i < cap; ++i) add(items[i]);
}

}  // namespace

AssistantPromptBudget promptBudget(const std::optional<LocalModelDescriptor>& activeModel, ConversationSource source,
                                   AssistantMemoryPolicy memoryPolicy, AssistantDepthProfile depth) {
    const int d = static_cast<int>(depth);
    const int p = static_cast<int>(memoryPolicy);
    static constexpr int kWeight[] = {1, 3, 4};
    const int w = kWeight[p];
    const bool privateLane = source == ConversationSource::privateTolva;
    const int r = privateLane ? 1 : 0;
    const bool deep = depth == AssistantDepthProfile::deep;
    AssistantPromptBudget b;
    if (!activeModel) {
        b.signalLimit = d + 2 * p + 2;
        b.vaultDocumentLimit = d + w;
        b.summaryLimit = deep ? 260 : 220;
        b.recentContextLimit = depth == AssistantDepthProfile::quick ? 160 : 220;
        b.signalLineLimit = deep ? 240 : 220;
        b.vaultExcerptLimit = deep ? 340 : 280;
        b.useCompactInstructions = depth == AssistantDepthProfile::quick;
        return b;
    }
    if (deep) {
        b.signalLimit = d + 2 * p + 4 * r + 12;
        b.vaultDocumentLimit = d + w + 4 * r + 9;
        b.summaryLimit = 900;
        b.signalLineLimit = 760;
        b.vaultExcerptLimit = 1500;
        b.characterLimit = 26000;
    } else if (privateLane) {
        b.signalLimit = d + 2 * p + 4 + 8;
        b.vaultDocumentLimit = d + w + 4 + 5;
        b.summaryLimit = 680;
        b.signalLineLimit = 560;
        b.vaultExcerptLimit = 1080;
        b.characterLimit = 21000;
    } else {
        b.signalLimit = d + 2 * p + 8;
        b.vaultDocumentLimit = d + w + 5;
        b.summaryLimit = 560;
        b.signalLineLimit = 480;
        b.vaultExcerptLimit = 860;
        b.characterLimit = 17000;
    }
    static constexpr int kRecent[] = {420, 680, 950};
    b.recentContextLimit = kRecent[d];
    b.useCompactInstructions = false;
    return b;
}

std::set<std::string> keywords(std::string_view input) {
    std::set<std::string> words;
    for (auto& word : text::alphanumericPieces(text::lowercased(input)))
        if (text::length(word) >= 3 && !stopWords().count(word)) words.insert(std::move(word));
    return words;
}

std::vector<PersonalSignalCandidate> signalCandidates(const PersonalizationSnapshot& s,
                                                      const PersonalizationSettings& settings, ConversationSource) {
    std::vector<PersonalSignalCandidate> out;
    if (s.user.profile && s.user.profile->occupation) {
        const std::string occupation = text::trimmed(*s.user.profile->occupation);
        if (!occupation.empty())
            out.push_back(candidate("occupation", "Occupation", occupation, "- occupation: ", occupation,
                                    K::occupation, 6));
    }
    const auto goals = PersonalizationBuilder::relationshipTerms(
        s.user.profile && s.user.profile->relationshipTerm ? *s.user.profile->relationshipTerm
                                                           : std::vector<RelationshipTerm>{});
    if (!goals.empty()) {
        const std::string joined = text::joined(goals, ", ");
        out.push_back(candidate("goals", "Relationship goals", joined, "- relationship_goals: ", joined, K::goals, 5));
    }
    if (settings.includeTraits)
        eachUpTo(s.traitHighlights, 4, [&](const std::string& t) {
            out.push_back(candidate("trait-" + slug(t), "Trait", t, "- trait_signal: ", t, K::trait, 6));
        });
    if (settings.includeMemories)
        eachUpTo(s.memoryHighlights, 6, [&](const std::string& t) {
            out.push_back(candidate("memory-" + slug(t), "Memory", truncated(t, 140),
                                    "- something_I_know_about_you: ", t, K::memory, 10));
        });
    if (settings.includeConnectedSources)
        eachUpTo(s.connectedSources, 6, [&](const std::string& t) {
            out.push_back(candidate("source-" + slug(t), "Connected source", t, "- connected_source: ", t,
                                    K::connectedSource, 3));
        });
    if (settings.includeLifeThreads)
        eachUpTo(s.lifeThreads, 5, [&](const std::string& t) {
            out.push_back(candidate("thread-" + slug(t), "Life thread", t, "- current_life_thread: ", t,
                                    K::lifeThread, 6));
        });
    if (settings.includeRecentSoloThread && s.recentSoloThread) {
        const std::string recap = text::trimmed(s.recentSoloThread->recap);
        if (!recap.empty())
            out.push_back(candidate("recent-solo-thread", "How we talk", truncated(recap, 140),
                                    "- our_conversational_history: ", recap, K::recentSoloThread, 11));
    }
    if (settings.includeChatGPTTopics)
        eachUpTo(s.chatGPTTopics, 5, [&](const std::string& t) {
            out.push_back(candidate("chatgpt-topic-" + slug(t), "ChatGPT topic", t,
                                    "- prior_conversation_thread: ", t, K::chatGPTTopic, 8));
        });
    if (settings.includeChatGPTCustomInstructions && s.chatGPTCustomInstructions) {
        const std::string instructions = text::trimmed(*s.chatGPTCustomInstructions);
        if (!instructions.empty())
            out.push_back(candidate("chatgpt-custom-instructions", "How the user talks to AI",
                                    truncated(instructions, 140), "- how_the_user_wants_to_be_talked_to: ",
                                    instructions, K::chatGPTCustomInstructions, 12));
    }
    return out;
}

int intentScoreAdjustment(PersonalSignalKind kind, AssistantTurnIntent intent) {
    return kIntentRows[static_cast<int>(intent)][static_cast<int>(kind)];
}

std::vector<PersonalSignalCandidate> selectSignals(const SignalSelection& q) {
    auto candidates = signalCandidates(q.snapshot, q.settings, q.source);
    std::string query(q.content);
    query += ' ';
    query += q.recentUserContext;
    const auto queryWords = keywords(query);

    struct Scored {
        std::size_t index;
        int score;
    };
    std::vector<Scored> scored;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto& c = candidates[i];
        const int k = static_cast<int>(c.kind);
        int shared = 0;
        for (const auto& word : c.keywords) shared += queryWords.count(word) ? 1 : 0;
        const int score = 5 * shared + c.basePriority + intentScoreAdjustment(c.kind, q.intent) +
                          kModeRows[static_cast<int>(q.mode)][k] + kPolicyRows[static_cast<int>(q.memoryPolicy)][k] +
                          kDepthRows[static_cast<int>(q.depthProfile)][k] + kLaneRows[static_cast<int>(q.source)][k];
        scored.push_back({i, score});
    }
    std::stable_sort(scored.begin(), scored.end(), [&](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return candidates[a.index].basePriority > candidates[b.index].basePriority;
    });
    std::vector<PersonalSignalCandidate> selected;
    const std::size_t limit = static_cast<std::size_t>(std::max(0, q.signalLimit));
    for (std::size_t i = 0; i < scored.size() && i < limit; ++i) selected.push_back(std::move(candidates[scored[i].index]));
    return selected;
}

}  // namespace AssistantPromptBuilder
}  // namespace velmora::assistant
