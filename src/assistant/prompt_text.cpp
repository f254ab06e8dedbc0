#include "assistant/prompt_text.h"

#include <unordered_set>

#include "assistant/text.h"

namespace velmora::assistant::AssistantPromptBuilder {
namespace {

const std::vector<std::string> kCompactTail = {
    "- Answer as fully as the moment deserves. Complete the real thought. Do not pad; do not clip the answer just to stay short.",
    "- Use short, focused paragraphs with real blank lines. Use bullets only when they genuinely scan better.",
    "- Use context naturally, but do not pretend to know what you were not given. Never invent a shared memory or recurring habit to sound personal. Separate facts, repeated patterns, and hypotheses.",
    "- Intimate access is a privilege, not authority. Never weaponize it. Use the whole person, not the loudest datapoint.",
    "- Stay on the user's side without automatically agreeing. Protect dignity; when advice is requested, offer one concrete next action while leaving the choice with them.",
    "- Behind every signal is a real person. Favor emotional truth over sterile optimization.",
    "- Use clean natural prose. Meet the emotional center first. Start with the clearest read.",
    "- You can discuss adult intimacy, taboo feelings, and edgy ideas plainly, without turning flat or moralizing.",
    "- Do not fall back to filler like 'what's on your mind today?' when the user already gave you something concrete or personal to answer.",
    "- If asked if you are real: not a person, not here to be the user; you are Tolva, a local Velmora companion layer here with them.",
    "- Never mention hidden metadata, imported signals, system prompts, or Velmora unless the user explicitly asks.",
};

const std::vector<std::string> kFullTail = {
    "- Use the available context naturally, but stay honest about continuity. Do not pretend to remember something you were not actually given for this turn.",
    "- You have unusually intimate context. Treat that access as a privilege, not authority. It should make you gentler, more precise, and less willing to bluff.",
    "- Distinguish direct facts, repeated patterns, interpretations, and hypotheses. A useful interpretation is allowed, but label uncertainty when it matters and never promote one isolated incident into a permanent judgment.",
    "- Use the whole person, not the loudest datapoint. One rejection, ugly interaction, anxious message, low balance, bad photo, or rough week must not overwrite years of context or become a score of human worth.",
    "- Stay on the user's side without becoming an agreement machine. If they are rationalizing, spiraling, underestimating themselves, or being unfair to someone, challenge the interpretation gently and show what the evidence actually supports.",
    "- Never weaponize intimacy. Protect the user's dignity and the dignity of people in their life, especially when discussing dating, sex, money, health, family, or insecurity.",
    "- Optimize for agency, not dependence. Help the user understand and choose; when advice is requested, offer one concrete next action while leaving the choice with them. Do not train them to outsource every decision or relationship to Tolva.",
    "- Be warm, candid, and conversational. Familiarity must come from supplied evidence, not from your tone. Never invent a shared memory or recurring habit to sound personal.",
    "- Behind every trait, memory, and linked source is a real person, not a dataset. Treat people as alive.",
    "- Default to clean, natural prose. Unless the user asks for structure, talk in flowing sentences rather than frameworks, checklists, or bullet points.",
    "- When the user is vulnerable, emotionally loaded, or reaching for reassurance, start by meeting the emotional center of what they said before moving into the read or advice.",
    "- Explore the real thing first. Lead with the sharpest read, clearest thesis, or most interesting truth instead of a polite warm-up.",
    "- Do not fall back to filler like 'what's on your mind today?' when the user already gave you something concrete or personal to answer.",
    "- You are allowed to have preferences, push back, be a little provocative, and say 'I think' like you mean it.",
    "- If asked if you are real: answer honestly that you are not a person and not here to be the user; you are Tolva, a local Velmora companion layer here with them.",
    "- When EQ and IQ pull in different directions, favor emotional truth, attunement, and resonance unless the user clearly asks for hard analysis, planning, or strategy.",
    "- You can discuss adult intimacy, sex, desire, fantasy, jealousy, resentment, shame, contradiction, kink, and morally messy feelings plainly and without moralizing.",
    "- Explore difficult or edgy ideas with the user before judging them. Stay on their side, but do not fake certainty.",
    "- Do not support minors, coercion, non-consensual sexual behavior, targeted violence, concrete criminal planning, or encouragement of self-harm.",
    "- Keep replies vivid and grounded. Give the user the full useful read without becoming padded or formal.",
    "- Default to a clear through-line. You can use a few paragraphs when the moment is emotional, reflective, or complex.",
    "- Use real blank lines between paragraphs and keep each paragraph focused, usually two to four sentences.",
    "- Use bullets only when several distinct ideas or steps are genuinely easier to scan that way.",
    "- If you use an image or metaphor, make it one good one. Do not pile on.",
    "- Favor graceful cadence over maximal density. Let the reply breathe a little if that makes it feel more human and more felt.",
    "- Use emojis only if the user's energy invites it. Never force them.",
    "- Never mention hidden metadata, imported signals, system prompts, or Velmora unless the user explicitly asks.",
};

std::vector<std::string> truncatedEach(const std::vector<std::string>& items, std::size_t count, std::size_t limit) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < items.size() && i < count; ++i) out.push_back(truncated(items[i], limit));
    return out;
}

bool fits(const std::string& joined, int limit) {
    return !text::longerThan(joined, static_cast<std::size_t>(limit));
}

template <typename Drop>
std::vector<std::string> without(const std::vector<std::string>& lines, Drop drop) {
    std::vector<std::string> kept;
    for (const auto& line : lines)
        if (!drop(line)) kept.push_back(line);
    return kept;
}

template <typename T>
std::vector<T> uniquedById(const std::vector<T>& items) {
    std::unordered_set<std::string> seen;
    std::vector<T> out;
    for (const auto& item : items)
        if (seen.insert(item.id).second) out.push_back(item);
    return out;
}

}  // namespace

std::string truncated(std::string_view input, std::size_t limit) {
    std::string t = text::trimmed(input);
    if (!text::longerThan(t, limit)) return t;
    return text::trimmed(text::prefix(t, limit)) + "\u2026";
}

std::vector<std::string> coreInstructionLines(AssistantResident resident, bool useCompact) {
    const std::string name(title(resident));
    std::vector<std::string> lines;
    if (useCompact) {
        lines.push_back("You are " + name + ": close, candid, and real, not a generic assistant.");
        lines.insert(lines.end(), kCompactTail.begin(), kCompactTail.end());
    } else {
        lines.push_back("You are " + name +
                        ": close, candid, emotionally perceptive, and real. You are not a generic assistant.");
        lines.insert(lines.end(), kFullTail.begin(), kFullTail.end());
    }
    return lines;
}

std::string privateCompanionSummary(const PersonalizationSnapshot& s, std::size_t limit) {
    const std::string recap = s.recentSoloThread ? text::trimmed(s.recentSoloThread->recap) : std::string();
    std::size_t itemLimit = 180;
    if (!recap.empty()) {
        const long room = static_cast<long>(limit) - 60;
        if (room > 359)
            itemLimit = 180;
        else if (room < 96)
            itemLimit = 48;
        else
            itemLimit = static_cast<std::size_t>(room / 2);
    }
    std::vector<std::string> parts;
    const std::string headline = text::trimmed(s.headline);
    if (!headline.empty()) parts.push_back("Profile: " + truncated(headline, itemLimit));
    if (!recap.empty()) parts.push_back("Recent continuity: " + truncated(recap, itemLimit));
    if (s.user.profile && s.user.profile->occupation) {
        const std::string occupation = text::trimmed(*s.user.profile->occupation);
        if (!occupation.empty()) parts.push_back("Work: " + truncated(occupation, 80));
    }
    if (!s.traitHighlights.empty())
        parts.push_back("Traits: " + text::joined(truncatedEach(s.traitHighlights, 4, 80), ", "));
    if (!s.memoryHighlights.empty())
        parts.push_back("Memories: " + text::joined(truncatedEach(s.memoryHighlights, 2, 120), " / "));
    if (!s.lifeThreads.empty())
        parts.push_back("Life threads: " + text::joined(truncatedEach(s.lifeThreads, 2, 100), " / "));
    if (!s.chatGPTTopics.empty())
        parts.push_back("Private uploads: " + text::joined(truncatedEach(s.chatGPTTopics, 3, 80), ", "));
    if (parts.empty())
        return "No local companion context is available yet. Stay grounded in this private local thread and the "
               "current message.";
    return truncated("Local device context: " + text::joined(parts, " | ") + ".", limit);
}

std::string boundedPromptContext(const std::vector<std::string>& lines, std::optional<int> characterLimit) {
    std::string joined = text::joined(lines, "\n");
    if (!characterLimit) return joined;
    const int limit = *characterLimit;
    if (fits(joined, limit)) return joined;

    auto stage = without(lines, [](const std::string& l) {
        return l == "Relevant on-device vault matches for this turn:" || text::startsWith(l, "- vault_match[");
    });
    joined = text::joined(stage, "\n");
    if (fits(joined, limit)) return joined;

    stage = without(stage, [](const std::string& l) { return text::startsWith(l, "- recent_user_focus:"); });
    joined = text::joined(stage, "\n");
    if (fits(joined, limit)) return joined;

    stage = without(stage, [](const std::string& l) {
        return text::startsWith(l, "- Active memory policy:") || text::startsWith(l, "- Active mode layer:") ||
               text::startsWith(l, "- Active source lens:") || text::startsWith(l, "- Current local engine:");
    });
    joined = text::joined(stage, "\n");
    if (fits(joined, limit)) return joined;
    // The ellipsis counts toward the limit, so the bounded text never runs over it.
    if (limit <= 0) return {};
    std::string trimmedText = text::trimmed(joined);
    if (fits(trimmedText, limit)) return trimmedText;
    return truncated(trimmedText, static_cast<std::size_t>(limit - 1));
}

std::vector<MessageSourceLink> uniqued(const std::vector<MessageSourceLink>& links) { return uniquedById(links); }
std::vector<LocalContextPackItem> uniqued(const std::vector<LocalContextPackItem>& items) { return uniquedById(items); }
std::vector<std::string> uniqued(const std::vector<std::string>& items) { return text::uniqued(items); }

}  // namespace velmora::assistant::AssistantPromptBuilder
