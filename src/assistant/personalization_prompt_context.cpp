#include "assistant/personalization_snapshot.h"
#include "assistant/text.h"
#include "vault/local_data_vault_builder.h"

// The two prompt-context texts of a snapshot and the shared snippet helpers.
namespace velmora::assistant::PersonalizationBuilder {
namespace {

std::string factsLine(const VelmoraContextBundle& bundle) {
    std::vector<std::string> parts;
    for (const auto& fact : bundle.profileFacts) parts.push_back(fact.title + ": " + fact.value);
    return "- profile_facts: " + text::joined(parts, " | ");
}

std::string traitsLine(const VelmoraContextBundle& bundle) {
    std::vector<std::string> parts;
    for (const auto& trait : bundle.standoutTraits) {
        if (trait.category && !trait.category->empty())
            parts.push_back(trait.name + " [" + *trait.category + "]");
        else
            parts.push_back(trait.name);
    }
    return "- standout_traits: " + text::joined(parts, ", ");
}

// The lines the general and the ChatGPT-lane contexts share, after the goals line.
void appendSharedLines(std::vector<std::string>& lines, const VelmoraContextBundle& bundle,
                       const std::vector<std::string>& connectedSources, const std::vector<std::string>& lifeThreads) {
    if (!connectedSources.empty()) lines.push_back("- connected_sources: " + text::joined(connectedSources, ", "));
    if (!lifeThreads.empty()) lines.push_back("- current_life_threads: " + text::joined(lifeThreads, ", "));
    if (!bundle.memories.empty()) {
        std::vector<std::string> parts;
        for (const auto& memory : bundle.memories) parts.push_back(memory.summary);
        lines.push_back("- remembered_context: " + text::joined(parts, " | "));
    }
    if (!bundle.recaps.empty()) {
        std::vector<std::string> parts;
        for (const auto& recap : bundle.recaps) parts.push_back(recap.title + ": " + recap.summary);
        lines.push_back("- recaps: " + text::joined(parts, " | "));
    }
}

}  // namespace

bool containsAny(std::string_view t, const std::vector<std::string_view>& phrases) {
    return text::containsAny(t, phrases);
}

std::vector<std::string> relationshipTerms(const std::vector<RelationshipTerm>& terms) {
    std::vector<std::string> raw;
    for (auto term : terms) raw.emplace_back(records::rawValue(term));
    return vault::LocalDataVaultBuilder::relationshipGoals(raw);
}

std::string compactSnippet(std::string_view input, std::size_t limit) {
    const std::string compacted = text::trimmed(text::collapsedWhitespace(input));
    if (!text::longerThan(compacted, limit)) return compacted;
    return text::trimmed(text::prefix(compacted, limit == 0 ? 0 : limit - 1)) + "\u2026";
}

std::string buildPromptContext(const VelmoraContextBundle& bundle, const std::vector<std::string>& connectedSources,
                               const std::vector<std::string>& lifeThreads, const VelmoraUser& user) {
    std::vector<std::string> lines = {
        "Context you have about this person for this turn:",
        "- Use it naturally and confidently, but do not imply you remember more than what is actually present here.",
        "- profile_summary: " + bundle.profileSummary,
    };
    if (!bundle.profileFacts.empty()) lines.push_back(factsLine(bundle));
    const auto goals = relationshipTerms(
        user.profile && user.profile->relationshipTerm ? *user.profile->relationshipTerm : std::vector<RelationshipTerm>{});
    if (!goals.empty()) lines.push_back("- goals: " + text::joined(goals, ", "));
    if (!bundle.standoutTraits.empty()) lines.push_back(traitsLine(bundle));
    appendSharedLines(lines, bundle, connectedSources, lifeThreads);
    return text::joined(lines, "\n");
}

std::optional<std::string> buildChatGPTPromptContext(const VelmoraContextBundle& bundle,
                                                     const std::vector<std::string>& connectedSources,
                                                     const std::vector<std::string>& lifeThreads,
                                                     const std::vector<std::string>& chatGPTTopics,
                                                     const std::optional<std::string>& instructions) {
    const bool hasInstructions = instructions && !instructions->empty();
    if (chatGPTTopics.empty() && !hasInstructions) return std::nullopt;
    std::vector<std::string> lines = {
        "Context imported from the user's ChatGPT history for this lane:",
        "- Use this to understand how they like to think and talk with AI, but do not imply you personally "
        "witnessed every prior exchange.",
        "- profile_summary: " + bundle.profileSummary,
    };
    if (!bundle.profileFacts.empty()) lines.push_back(factsLine(bundle));
    if (!bundle.standoutTraits.empty()) lines.push_back(traitsLine(bundle));
    appendSharedLines(lines, bundle, connectedSources, lifeThreads);
    if (!chatGPTTopics.empty()) lines.push_back("- linked_chatgpt_topics: " + text::joined(chatGPTTopics, ", "));
    if (hasInstructions)
        lines.push_back("- imported_chatgpt_custom_instructions: " + compactSnippet(*instructions, 260));
    return text::joined(lines, "\n");
}

std::string localOnlyPromptContext() {
    return std::string(kLocalOnlyProfileSummary) +
           " Get to know this person through what they choose to share in this private conversation. Do not invent "
           "their name, traits, history, or relationships. You are a local text companion, not a matchmaking "
           "service.";
}

}  // namespace velmora::assistant::PersonalizationBuilder
