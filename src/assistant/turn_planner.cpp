#include "assistant/turn_planner.h"

#include <algorithm>

#include "assistant/text.h"

namespace velmora::assistant::AssistantTurnPlanner {
namespace {

using K = LocalDataVaultSourceKind;
using I = AssistantTurnIntent;
using Phrases = std::vector<std::string_view>;

const Phrases kSurvival = {"survival", "survive", "emergency", "earthquake", "wildfire", "fire evacuation",
                           "power outage", "no power", "cell service", "no service", "first aid", "cpr", "bleeding",
                           "choking", "hypothermia", "heat stroke", "shelter in place", "evacuate", "evacuation",
                           "go bag", "bug out", "disaster", "flood", "blackout", "water shut off",
                           "if something happens", "something happens to me"};
const Phrases kFamilyRecipient = {"for my sister", "send it to my sister", "for my brother", "send it to my brother",
                                  "for my mom", "send it to my mom", "for my dad", "send it to my dad",
                                  "for my family", "send it to my family"};
const Phrases kSurvivalContext = {"survival", "survive", "emergency", "earthquake", "wildfire", "fire",
                                  "power outage", "no power", "no service", "first aid", "cpr", "bleeding", "choking",
                                  "shelter", "evacuate", "evacuation", "go bag", "disaster", "flood", "blackout",
                                  "water shut off", "if something happens", "something happens to me",
                                  "in case something happens", "unsafe", "danger", "injury", "injured"};
const Phrases kRelationship = {"dating", "date", "match", "chemistry", "crush", "partner", "relationship",
                               "boyfriend", "girlfriend", "situationship", "text him", "text her", "text them",
                               "does he like", "does she like", "do they like", "red flag", "green flag"};
const Phrases kPlanning = {"plan", "itinerary", "schedule", "today", "tonight", "this weekend", "where should",
                           "what should we do", "ideas for", "reserve", "book", "trip"};
const Phrases kReflection = {"my vibe", "read me", "what do you think of me", "what am i like", "who am i",
                             "what does this say about me", "pattern", "why do i", "how do i come across",
                             "profile read", "everything you know about me", "all you know about me",
                             "what you know about me", "what do you know about me", "tell me about me",
                             "tell me about myself", "infer about me", "happier lately", "have i changed",
                             "am i different", "doing differently", "actually want now", "what do i want now",
                             "keep repeating this", "repeating this", "what changed", "changed between",
                             "changed this year", "changed lately", "what changed your mind",
                             "what have you changed your mind about", "changed me", "different with",
                             "between me and", "what do you actually know about me"};
const Phrases kCreative = {"write", "rewrite", "draft", "caption", "bio", "opening line", "message for",
                           "text back", "reply to", "brainstorm", "script", "notes app"};
const Phrases kAdvice = {"should i", "what should i do", "need advice", "help me decide", "what's the move",
                         "do you think i should", "stuck", "advice"};
const Phrases kQuick = {"quick", "brief", "short", "fast", "one line", "just tell me", "tldr", "tl;dr"};
const Phrases kDeep = {"deep", "deeply", "really think", "full read", "go deep", "unpack", "honestly", "truthfully",
                       "pattern", "everything you know", "all you know", "what you know about me",
                       "take all the time", "take your time"};
const Phrases kAttuned = {"just talk to me", "talk to me", "stay with me", "be honest with me", "i feel",
                          "i'm feeling", "im feeling", "i feel weird", "weirdly off", "off lately", "anxious",
                          "lonely", "sad", "spiraling", "overthinking", "stuck in my head",
                          "i do not know what i need", "i don't know what i need", "need you", "be real with me"};

constexpr std::size_t kRecentMessageLimit = 120;
constexpr std::size_t kLongMessage = 219;

std::string testText(std::string_view content, std::string_view recent) {
    std::string joined(content);
    joined += ' ';
    joined += recent;
    return text::lowercased(joined);
}

std::vector<K> baseOrder(I intent) {
    switch (intent) {
    case I::attunedChat:
        return {K::memories, K::activity, K::calendar, K::reminders, K::contacts, K::relationshipReplay, K::mail,
                K::discord, K::tolvaRead, K::traits, K::threads, K::profile, K::connectedApp, K::browserHistory};
    case I::advice:
        return {K::memories, K::activity, K::calendar, K::reminders, K::contacts, K::relationshipReplay, K::mail,
                K::discord, K::traits, K::threads, K::tolvaRead, K::profile, K::connectedApp, K::browserHistory};
    case I::planning:
        return {K::calendar, K::reminders, K::activity, K::browserHistory, K::contacts, K::connectedApp, K::profile,
                K::memories, K::generatedImages, K::threads, K::traits, K::tolvaRead, K::mail, K::discord};
    case I::reflection:
        return {K::tolvaRead, K::activity, K::browserHistory, K::calendar, K::reminders, K::contacts, K::mail,
                K::discord, K::relationshipReplay, K::traits, K::memories, K::profile, K::threads, K::connectedApp};
    case I::relationship:
        return {K::relationshipReplay, K::contacts, K::mail, K::discord, K::calendar, K::reminders, K::threads,
                K::memories, K::traits, K::tolvaRead, K::profile, K::connectedApp, K::activity, K::browserHistory};
    case I::creative:
        return {K::generatedImages, K::connectedApp, K::activity, K::browserHistory, K::calendar, K::reminders,
                K::threads, K::profile, K::memories, K::traits, K::tolvaRead, K::contacts, K::mail, K::discord};
    case I::survival:
        return {K::profile, K::contacts, K::calendar, K::reminders, K::memories, K::threads, K::connectedApp,
                K::traits, K::tolvaRead, K::activity, K::mail, K::discord, K::browserHistory};
    }
    return {};
}

std::vector<K> privateLaneFront(I intent) {
    switch (intent) {
    case I::attunedChat:
    case I::reflection: return {K::activity, K::calendar, K::browserHistory, K::tolvaRead, K::memories};
    case I::advice:
    case I::survival: return {K::reminders, K::calendar, K::contacts, K::memories};
    case I::planning:
    case I::creative:
        return {K::generatedImages, K::connectedApp, K::activity, K::calendar, K::reminders, K::profile};
    case I::relationship:
        return {K::discord, K::mail, K::contacts, K::calendar, K::threads, K::memories, K::relationshipReplay};
    }
    return {};
}

void moveToFront(std::vector<K>& kinds, K kind) {
    auto it = std::find(kinds.begin(), kinds.end(), kind);
    if (it == kinds.end()) return;
    kinds.erase(it);
    kinds.insert(kinds.begin(), kind);
}

std::string_view intentExpansion(I intent) {
    switch (intent) {
    case I::attunedChat: return "current situation mood feelings active context";
    case I::advice: return "decision pattern what they want what they avoid goals tradeoff";
    case I::planning: return "plans availability events travel places schedule calendar time activity preferences";
    case I::reflection: return "personality patterns values traits preferences emotional style routines time rhythm";
    case I::relationship:
        return "dating chemistry texting intimacy attachment romantic pattern people contacts plans";
    case I::creative: return "voice writing style captions tone phrases";
    case I::survival: return "emergency survival first aid power outage shelter water communication";
    }
    return "";
}

std::string_view laneExpansion(ConversationSource source) {
    switch (source) {
    case ConversationSource::velmora: return "recent solo thread memory continuity";
    case ConversationSource::chatGPT: return "custom instructions prior conversation topics";
    case ConversationSource::privateTolva:
        return "on-device vault profile memories traits relationship replay people calendar reminders "
               "correspondence mail discord web rhythm browser domains photo rhythm activity rhythm local thread "
               "recap connected sources private chatgpt";
    }
    return "";
}

std::string_view laneLabel(ConversationSource source) {
    switch (source) {
    case ConversationSource::velmora: return "Tolva";
    case ConversationSource::chatGPT: return "ChatGPT";
    case ConversationSource::privateTolva: return "Private Tolva";
    }
    return "Tolva";
}

int depthIndex(AssistantDepthProfile depth) { return static_cast<int>(depth); }

std::string firstKindTitlesLowered(const std::vector<K>& kinds) {
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < kinds.size() && i < 3; ++i) {
        // A title that starts with the companion's name keeps its capital ("Tolva's read").
        const std::string kindTitle(title(kinds[i]));
        titles.push_back(kindTitle.starts_with("Tolva") ? kindTitle : text::lowercased(kindTitle));
    }
    return text::joinedWithOxfordComma(titles);
}

}  // namespace

std::string recentUserContext(const std::vector<ChatBubble>& history) {
    std::vector<std::string> parts;
    for (auto it = history.rbegin(); it != history.rend() && parts.size() < 2; ++it) {
        if (it->role != BubbleRole::user) continue;
        std::string trimmed = text::trimmed(it->text);
        if (text::longerThan(trimmed, kRecentMessageLimit))
            trimmed = text::trimmed(text::prefix(trimmed, kRecentMessageLimit)) + "\u2026";
        parts.push_back(std::move(trimmed));
    }
    return text::joined(parts, " | ");
}

AssistantTurnIntent detectIntent(std::string_view content, std::string_view recent) {
    const std::string t = testText(content, recent);
    if (text::containsAny(t, kSurvival)) return I::survival;
    if (text::containsAny(t, kFamilyRecipient) && text::containsAny(t, kSurvivalContext)) return I::survival;
    if (text::containsAny(t, kRelationship)) return I::relationship;
    if (text::containsAny(t, kPlanning)) return I::planning;
    if (text::containsAny(t, kReflection)) return I::reflection;
    if (text::containsAny(t, kCreative)) return I::creative;
    if (text::containsAny(t, kAdvice)) return I::advice;
    return I::attunedChat;
}

AssistantDepthProfile recommendedDepthProfile(AssistantTurnIntent intent, ConversationSource source,
                                              std::string_view content, std::string_view recent,
                                              AssistantMemoryPolicy memoryPolicy) {
    using D = AssistantDepthProfile;
    const std::string t = testText(content, recent);
    if (text::containsAny(t, kQuick)) return D::quick;
    if (text::containsAny(t, kDeep)) return D::deep;
    const bool isLong = text::longerThan(content, kLongMessage) || text::longerThan(recent, kLongMessage);
    const bool deepPolicy = memoryPolicy == AssistantMemoryPolicy::deep;
    switch (intent) {
    case I::attunedChat:
        if (deepPolicy) return D::balanced;
        return (isLong || text::containsAny(t, kAttuned)) ? D::balanced : D::quick;
    case I::advice: return isLong ? D::deep : D::balanced;
    case I::reflection:
    case I::relationship: return D::deep;
    case I::creative:
        if (deepPolicy) return D::balanced;
        return source == ConversationSource::chatGPT ? D::balanced : D::quick;
    case I::planning:
    case I::survival: return deepPolicy ? D::balanced : D::quick;
    }
    return D::quick;
}

std::vector<LocalDataVaultSourceKind> preferredSourceKinds(AssistantTurnIntent intent, ConversationSource source) {
    std::vector<K> kinds = baseOrder(intent);
    switch (source) {
    case ConversationSource::velmora: moveToFront(kinds, K::threads); break;
    case ConversationSource::chatGPT: moveToFront(kinds, K::connectedApp); break;
    case ConversationSource::privateTolva:
        for (K kind : privateLaneFront(intent)) moveToFront(kinds, kind);
        kinds.push_back(K::localChatGPT);
        break;
    }
    return kinds;
}

std::vector<std::string> expandedQueryVariants(std::string_view content, std::string_view recent,
                                               AssistantTurnIntent intent, ConversationSource source) {
    std::vector<std::string> raw = {text::trimmed(content)};
    if (!recent.empty()) raw.emplace_back(recent);
    raw.emplace_back(intentExpansion(intent));
    raw.emplace_back(laneExpansion(source));
    std::vector<std::string> kept;
    for (const auto& entry : raw) {
        std::string t = text::trimmed(entry);
        if (!t.empty()) kept.push_back(std::move(t));
    }
    return text::uniqued(kept);
}

AssistantRetrievalPlan retrievalPlan(std::string_view content, std::string_view recent, ConversationSource source,
                                     AssistantMemoryPolicy memoryPolicy, const std::optional<LocalModelDescriptor>&) {
    AssistantRetrievalPlan plan;
    plan.intent = detectIntent(content, recent);
    plan.depthProfile = recommendedDepthProfile(plan.intent, source, content, recent, memoryPolicy);
    plan.preferredSourceKinds = preferredSourceKinds(plan.intent, source);
    plan.queryVariants = expandedQueryVariants(content, recent, plan.intent, source);

    const bool privateLane = source == ConversationSource::privateTolva;
    const int d = depthIndex(plan.depthProfile);
    static constexpr int kBase[] = {2, 3, 5};
    static constexpr int kMemoryBonus[] = {1, 3, 4};
    static constexpr int kCap[] = {6, 10, 14};
    static constexpr int kPrivateCap[] = {8, 12, 18};
    const int bonus = kMemoryBonus[static_cast<int>(memoryPolicy)];
    const int cap = privateLane ? kPrivateCap[d] : kCap[d];
    plan.maxDocuments = std::min(cap, std::max(kBase[d], bonus + d) + (privateLane ? 2 : 0) + 2);

    plan.allowBroadFallback = plan.intent == I::attunedChat || plan.intent == I::advice ||
                              plan.intent == I::reflection || privateLane;

    plan.summary = std::string(title(plan.depthProfile)) + " over " +
                   firstKindTitlesLowered(plan.preferredSourceKinds) + ".";

    plan.highlights.emplace_back(title(plan.intent));
    plan.highlights.emplace_back(title(plan.depthProfile));
    plan.highlights.push_back(std::string(laneLabel(source)) + " lane");
    if (!plan.preferredSourceKinds.empty())
        plan.highlights.push_back(std::string(title(plan.preferredSourceKinds.front())) + " first");
    if (plan.depthProfile == AssistantDepthProfile::deep) plan.highlights.emplace_back("Query rewrite on");
    if (plan.highlights.size() > 5) plan.highlights.resize(5);
    return plan;
}

AssistantMode recommendedMode(AssistantTurnIntent intent, ConversationSource source) {
    switch (intent) {
    case I::attunedChat: return AssistantMode::companion;
    case I::advice: return AssistantMode::strategy;
    case I::planning: return AssistantMode::builder;
    case I::reflection: return AssistantMode::lore;
    case I::relationship: return AssistantMode::romantic;
    case I::creative: return source == ConversationSource::chatGPT ? AssistantMode::builder : AssistantMode::companion;
    case I::survival: return AssistantMode::strategy;
    }
    return AssistantMode::companion;
}

RetrievalStrategySummary retrievalStrategySummary(ConversationSource source, AssistantMemoryPolicy memoryPolicy,
                                                  const std::optional<LocalModelDescriptor>& activeModel) {
    const std::string_view sample = source == ConversationSource::velmora ? "tell me something true about me"
                                                                          : "help me think through this";
    const AssistantRetrievalPlan plan = retrievalPlan(sample, "", source, memoryPolicy, activeModel);
    RetrievalStrategySummary result;
    result.summary = "Tolva rewrites vague turns into a " + text::lowercased(title(plan.depthProfile)) +
                     " local sweep, prioritizing " + firstKindTitlesLowered(plan.preferredSourceKinds) + " " +
                     (source == ConversationSource::privateTolva ? "inside the private local thread"
                                                                 : "before falling back to broader vault matches") +
                     ".";
    result.highlights = plan.highlights;
    return result;
}

}  // namespace velmora::assistant::AssistantTurnPlanner
