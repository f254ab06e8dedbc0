#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/account_records.h"

namespace velmora::assistant {

// What the system knows about the person it talks to, digested for prompts.
struct PersonalizationSnapshot {
    VelmoraUser user;
    std::string promptContext;
    std::optional<std::string> chatGPTPromptContext;
    VelmoraContextBundle contextBundle;
    std::string headline;
    int totalTraitCount = 0;
    std::vector<std::string> connectedSources;
    std::vector<std::string> traitHighlights;
    std::vector<std::string> lifeThreads;
    std::vector<std::string> memoryHighlights;
    std::vector<std::string> chatGPTTopics;
    std::optional<std::string> chatGPTCustomInstructions;
    bool hasChatGPTConnection = false;
    std::optional<RecentSoloThread> recentSoloThread;
};

// Builds the snapshot from account data, or the guest's local-only snapshot. Pure functions.
namespace PersonalizationBuilder {

PersonalizationSnapshot build(const VelmoraUser& user, const std::vector<VelmoraTrait>& traits,
                              const std::vector<VelmoraMemory>& memories,
                              const std::vector<ConnectionDetail>& connections,
                              const std::optional<RecentSoloThread>& recentSoloThread);

PersonalizationSnapshot localOnly(const std::string& ownerKey);

bool containsAny(std::string_view text, const std::vector<std::string_view>& phrases);

// "long-term connection" / "lighter connection", one per term, in order.
std::vector<std::string> relationshipTerms(const std::vector<RelationshipTerm>& terms);

// Collapses white space to single spaces, trims, and clips to at most `limit` characters
// (limit - 1 characters and "…").
std::string compactSnippet(std::string_view text, std::size_t limit);

std::string buildPromptContext(const VelmoraContextBundle& bundle, const std::vector<std::string>& connectedSources,
                               const std::vector<std::string>& lifeThreads, const VelmoraUser& user);

std::optional<std::string> buildChatGPTPromptContext(const VelmoraContextBundle& bundle,
                                                     const std::vector<std::string>& connectedSources,
                                                     const std::vector<std::string>& lifeThreads,
                                                     const std::vector<std::string>& chatGPTTopics,
                                                     const std::optional<std::string>& chatGPTCustomInstructions);

inline constexpr std::string_view kLocalOnlyProfileSummary =
    "Velmora is not connected. No account profile or imported context is available.";
inline constexpr std::string_view kLocalOnlyHeadline = "Your story starts here";
std::string localOnlyPromptContext();

// Score of one memory text for the highlight ranking (exposed for tests).
int memoryPriority(const VelmoraMemory& memory, std::string_view compactedText, const VelmoraUser& user);

}  // namespace PersonalizationBuilder
}  // namespace velmora::assistant
