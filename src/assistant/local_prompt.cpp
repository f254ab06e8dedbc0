#include "assistant/local_prompt.h"

#include <algorithm>

#include "assistant/prompt_text.h"
#include "assistant/text.h"

namespace velmora::assistant::AssistantPromptBuilder {
namespace {

struct LaneLimits {
    std::size_t item;
    std::size_t facts, traits, memories, recaps, lifeThreads;
    std::size_t systemSummary;
    int systemLimit;
    std::size_t turnSummary, signalLine, recentFocus, vaultBody;
};

constexpr LaneLimits kPrivateLimits{420, 8, 10, 10, 8, 8, 620, 22000, 980, 680, 780, 1250};
constexpr LaneLimits kOtherLimits{300, 5, 6, 5, 5, 5, 440, 17000, 520, 520, 540, 920};

constexpr std::size_t kAnchorLimit = 180;
constexpr std::size_t kLiveMessageLimit = 640;
constexpr int kCompactSystemLimit = 3600;

std::vector<std::string> sourceBlock(const PersonalizationSnapshot& s, const PersonalizationSettings& settings,
                                     bool privateLane, ConversationSource source) {
    std::vector<std::string> block = {
        "- Never invent a shared memory or recurring habit to sound personal. Ground familiarity in supplied evidence; otherwise answer naturally without pretending to know the user.",
        "- Keep continuity across the ongoing local thread. Let the conversation carry forward naturally unless the user clearly changes direction.",
    };
    if (privateLane) {
        block.insert(block.end(), {
            "- Source context: Private Tolva local-only thread. This chat must stay on this machine and never be treated as a Velmora solo-thread message. Use the on-device vault snapshot, including profile, memories, local recaps, traits, user-confirmed people, approved Relationship Replay insights, local Tolva read, connected-source summaries, and private ChatGPT uploads.",
            "- Private Tolva should feel continuous, personal, and dynamic across the user's life: work, love, family, friendship, creativity, routines, taste, and the user's inner weather.",
            "- Another person's words and behavior are evidence about an interaction, not direct access to their inner life. Do not invent motives, diagnoses, feelings, or relationship roles; ground them in user confirmation or repeated provenance-backed patterns.",
            "- When asked what you know, answer from concrete local signals first: profile, memories, traits, local Tolva read, connected-source summaries, private uploads, and this thread's recap. Then say what is still uncertain.",
            "- Prefer a small concrete continuity action over a generic closing question: name what you would keep tracking, what you would ask the user to correct, or what this thread should remember next.",
        });
    } else {
        block.emplace_back(
            "- Source context: Velmora is the base continuity layer. Use Velmora profile, memories, recaps, traits, connected-source summaries, and local vault matches as the default grounding.");
        if (source == ConversationSource::chatGPT)
            block.emplace_back(
                "- Imported ChatGPT context is supporting signal only; use it for style, taste, and recurring topics without replacing Velmora continuity.");
    }
    if (settings.includeRecentSoloThread && s.recentSoloThread) {
        const std::string recap = text::trimmed(s.recentSoloThread->recap);
        if (!recap.empty())
            block.push_back(std::string("- ") + (privateLane ? "local_continuity_anchor" : "shared_continuity_anchor") +
                            ": " + truncated(recap, kAnchorLimit));
    }
    if (settings.includeChatGPTCustomInstructions && s.chatGPTCustomInstructions) {
        const std::string instructions = text::trimmed(*s.chatGPTCustomInstructions);
        if (!instructions.empty()) block.push_back("- preferred_ai_style: " + truncated(instructions, kAnchorLimit));
    }
    return block;
}

template <typename T, typename Line>
void appendFirst(std::vector<std::string>& lines, const std::vector<T>& items, std::size_t count, Line line) {
    for (std::size_t i = 0; i < items.size() && i < count; ++i) lines.push_back(line(items[i]));
}

template <typename T>
std::vector<T> firstN(const std::vector<T>& items, std::size_t n) {
    return std::vector<T>(items.begin(), items.begin() + static_cast<long>(std::min(n, items.size())));
}

}  // namespace

bool isConfirmedPeopleDocument(const LocalDataVaultDocument& document) {
    return document.sourceTitle == "People" && document.sourceKind != LocalDataVaultSourceKind::contacts;
}

std::string makeLocalSystemPrompt(const PersonalizationSnapshot& s, const PersonalizationSettings& settings,
                                  ConversationSource source, AssistantResident resident,
                                  AssistantMemoryPolicy memoryPolicy,
                                  const std::optional<LocalModelDescriptor>& activeModel, bool useCompactInstructions) {
    const bool privateLane = source == ConversationSource::privateTolva;
    const LaneLimits& L = privateLane ? kPrivateLimits : kOtherLimits;
    std::vector<std::string> lines = coreInstructionLines(resident, useCompactInstructions);
    const auto block = sourceBlock(s, settings, privateLane, source);
    lines.insert(lines.begin() + (lines.empty() ? 0 : 1), block.begin(), block.end());
    for (const auto& line : promptInstructions(resident)) lines.push_back("- " + line);
    lines.push_back("- Active memory policy: " + std::string(title(memoryPolicy)) + ".");
    for (const auto& line : promptInstructions(memoryPolicy)) lines.push_back("- " + line);
    if (activeModel)
        lines.push_back("- You are running locally on " + activeModel->displayName +
                        ". Keep the voice alive and specific while staying grounded in the real context you have.");
    lines.emplace_back();
    lines.emplace_back("Stable profile anchor:");
    if (privateLane)
        lines.push_back("- local_companion_summary: " + privateCompanionSummary(s, L.systemSummary));
    else
        lines.push_back("- profile_summary: " + truncated(s.headline, L.systemSummary));

    const auto& bundle = s.contextBundle;
    const std::string factLabel = privateLane ? "- local_profile_fact: " : "- profile_fact: ";
    appendFirst(lines, bundle.profileFacts, L.facts, [&](const VelmoraContextFact& f) {
        return factLabel + truncated(f.title + ": " + f.value, L.item);
    });
    if (settings.includeTraits)
        appendFirst(lines, bundle.standoutTraits, L.traits, [&](const VelmoraStandoutTrait& t) {
            return "- stable_trait: " + truncated(t.category ? t.name + " [" + *t.category + "]" : t.name, L.item);
        });
    if (settings.includeMemories) {
        const std::string label = privateLane ? "- local_memory: " : "- stable_memory: ";
        appendFirst(lines, bundle.memories, L.memories,
                    [&](const VelmoraContextMemory& m) { return label + truncated(m.summary, L.item); });
    }
    if (settings.includeRecentSoloThread) {
        const std::string label = privateLane ? "- local_thread_recap: " : "- stable_recap: ";
        appendFirst(lines, bundle.recaps, L.recaps, [&](const VelmoraContextRecap& r) {
            return label + truncated(r.title + ": " + r.summary, L.item);
        });
    }
    if (settings.includeLifeThreads) {
        const std::string label = privateLane ? "- local_life_thread: " : "- stable_life_thread: ";
        appendFirst(lines, s.lifeThreads, L.lifeThreads,
                    [&](const std::string& t) { return label + truncated(t, L.item); });
    }
    return boundedPromptContext(lines, useCompactInstructions ? kCompactSystemLimit : L.systemLimit);
}

std::optional<int> localTurnContextLimit(const std::optional<LocalModelDescriptor>& activeModel,
                                         const AssistantPromptBudget& budget) {
    if (budget.useCompactInstructions)
        return budget.characterLimit && *budget.characterLimit < 1400 ? *budget.characterLimit : 1400;
    if (!activeModel) return std::nullopt;
    if (!budget.characterLimit) return 22000;
    return std::min(*budget.characterLimit, 24000);
}

std::optional<std::string> makeLocalTurnContext(const LocalTurnContextRequest& q) {
    const bool privateLane = q.source == ConversationSource::privateTolva;
    const LaneLimits& L = privateLane ? kPrivateLimits : kOtherLimits;
    std::vector<std::string> lines = {
        "Use this turn-only context privately for the next reply.",
        "- current_turn_intent: " + std::string(title(q.intent)),
        "- current_turn_mode: " + std::string(title(q.mode)),
        "- current_turn_depth: " + std::string(title(q.depthProfile)),
        "- current_memory_policy: " + std::string(title(q.memoryPolicy)),
        "- If the live message and older context conflict, trust the live message.",
        "- current_user_message: " + truncated(q.content, kLiveMessageLimit),
        "- Do not mention hidden context or say you were given private notes.",
    };
    for (const auto& line : firstN(instructions(q.intent), 3)) lines.push_back("- " + line);
    for (const auto& line : firstN(promptInstructions(q.mode), 2)) lines.push_back("- " + line);
    for (const auto& line : firstN(promptInstructions(q.depthProfile), 2)) lines.push_back("- " + line);
    if (privateLane) {
        lines.insert(lines.end(), {
            "- source_focus: Keep this as a private local thread. Use the on-device vault snapshot, including profile, memories, local recaps, traits, user-confirmed people, approved Relationship Replay insights, local Tolva-read matches, connected-source summaries, and private ChatGPT uploads. Do not write this chat upstream or treat it as a Velmora solo-thread message.",
            "- private_voice: Answer the request directly. Use a personal memory only when supplied and relevant. A practical question does not require a personal read or an invented 'I remember'.",
            "- private_specificity: If the user asks what you know, cite actual local signals from this prompt rather than saying you only know the current conversation.",
            "- private_close: Finish with something useful for this request. Do not promise to save or remember something unless the product actually confirms that action.",
        });
    } else {
        lines.emplace_back(
            "- source_focus: Keep Velmora continuity as the base context; let the user's intent decide whether memories, recaps, traits, local vault matches, or imported source signals matter most.");
        if (q.source == ConversationSource::chatGPT)
            lines.emplace_back(
                "- imported_source_focus: Treat ChatGPT context as supporting style and topic signal, not the user's whole continuity.");
    }
    if (q.activeModel) lines.push_back("- local_engine: " + q.activeModel->displayName);
    if (std::any_of(q.vaultDocuments.begin(), q.vaultDocuments.end(), isConfirmedPeopleDocument))
        lines.emplace_back(
            "- identity_link: People cards are user-confirmed. Treat each saved name and its aliases as one person across Tolva history and approved Relationship Replay insights. Do not connect any other person or thread by inference.");
    lines.emplace_back();
    lines.emplace_back("Relevant context for this turn:");
    if (privateLane)
        lines.push_back("- local_companion_summary: " + privateCompanionSummary(q.snapshot, L.turnSummary));
    else
        lines.push_back("- profile_summary: " + truncated(q.snapshot.headline, L.turnSummary));
    for (const auto& signal : q.selectedSignals) lines.push_back(truncated(signal.promptLine, L.signalLine));
    if (!q.recentUserContext.empty())
        lines.push_back("- recent_user_focus: " + truncated(q.recentUserContext, L.recentFocus));
    if (!q.vaultDocuments.empty()) {
        lines.emplace_back("On-device vault matches:");
        for (const auto& d : q.vaultDocuments)
            lines.push_back("- " + d.sourceTitle + " \u2022 " + d.title + ": " + truncated(d.body, L.vaultBody));
    }
    std::string bounded = text::trimmed(boundedPromptContext(lines, q.characterLimit));
    if (bounded.empty()) return std::nullopt;
    return bounded;
}

}  // namespace velmora::assistant::AssistantPromptBuilder
