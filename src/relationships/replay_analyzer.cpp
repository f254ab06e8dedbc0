#include "relationships/replay_analyzer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora::relationships {

namespace {

// Cues are matched in the form messages are (folded), so a cue written with an emoji's
// presentation selector also finds the emoji without it.
struct Cues {
    Cues(std::initializer_list<std::string_view> cues) {
        for (const auto cue : cues) folded.push_back(text::folded(cue));
    }
    std::vector<std::string> folded;
};

const Cues kCareCues = {"how are you", "how was your", "how did",      "are you okay",    "you ok",        "home safe",
                        "drive safe",  "sleep well",   "good morning", "good night",      "thinking of you", "proud of you"};
const Cues kPlanningCues = {"let's ",   "lets ",    "want to go",  "want to come", "what time",
                            "when are you free", "this weekend", "tomorrow", "tonight", "reservation",
                            "tickets",  "pick you up", "meet at"};
const Cues kAffectionCues = {"love you", "miss you", "can't wait to see", "cant wait to see", "kiss",
                             "hug",      "babe",     "baby",              "beautiful",        "handsome",
                             "sweetheart", "\u2764\uFE0F", "\U0001F495", "\U0001F497", "\U0001F618"};
const Cues kRepairCues = {"i'm sorry",    "im sorry",        "i am sorry",      "my fault",   "i apologize", "i understand",
                          "talk it through", "work it out", "make this right", "didn't mean", "didnt mean"};
const Cues kPlayCues = {" lol", "haha", "hehe", "lmao", "rofl", "\U0001F602", "\U0001F923", "\U0001F61C", "\U0001F92A",
                        "\U0001F62D"};
const Cues kBreakupCues = {"we broke up",          "after the breakup",       "our breakup",           "not together anymore",
                           "we're not together",   "we are not together",     "our relationship is over",
                           "when we were together", "give me my stuff",       "this relationship is over"};
const Cues kFamilyCues = {"love you mom", "love you dad",     "love you mama",    "love you papa", "hey mom",
                          "hey dad",      "my sister",        "my brother",       "our parents",   "family dinner",
                          "love you grandma", "love you grandpa", "hey aunt",     "hey uncle",     "my cousin"};
const Cues kFriendshipCues = {"my friend", "best friend", "bestie", "our friendship", "friends forever",
                              "glad we're friends", "glad we are friends"};

int hitCount(const std::vector<std::string>& texts, const Cues& cues) {
    int count = 0;
    for (const auto& t : texts) {
        for (const auto& cue : cues.folded) {
            if (t.find(cue) != std::string::npos) {
                ++count;
                break;
            }
        }
    }
    return count;
}

int initiatedConversationCount(const std::vector<const MacMessagesSample*>& sorted) {
    int count = 0;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i]->isFromMe && sorted[i]->sentAt - sorted[i - 1]->sentAt >= std::chrono::seconds(21600)) ++count;
    }
    return count;
}

double confidence(int k, int s) {
    const double a = std::min(0.24, (static_cast<double>(k) / s) * 1.8) + 0.58;
    return std::min(0.94, std::min(0.12, k / 70.0) + a);
}

struct InsightText {
    const char* title;
    const char* summary;
};

}  // namespace

RelationshipReplayAnalyzer::AnalysisError::AnalysisError(int readableSentMessages)
    : std::runtime_error("Tolva found " + std::to_string(readableSentMessages) + " readable sent message" +
                         text::pluralS(readableSentMessages) +
                         " in that range. Choose a longer range so there are at least 20."),
      count_(readableSentMessages) {}

std::string RelationshipReplayAnalyzer::normalised(std::string_view message) {
    return " " + text::folded(message) + " ";
}

RelationshipReplayDraft RelationshipReplayAnalyzer::analyze(const MacMessagesConversation& conversation,
                                                            const std::vector<MacMessagesSample>& messages,
                                                            RelationshipReplayWindow window, Date now) {
    std::vector<const MacMessagesSample*> sorted;
    sorted.reserve(messages.size());
    for (const auto& m : messages) sorted.push_back(&m);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->sentAt < b->sentAt; });

    std::vector<const MacMessagesSample*> readable;
    for (const auto* m : sorted) {
        if (m->isFromMe && !text::trimmed(m->text).empty()) readable.push_back(m);
    }
    const int s = static_cast<int>(readable.size());
    if (s < kMinimumSentMessages) throw AnalysisError(s);

    std::vector<std::string> texts;
    texts.reserve(readable.size());
    std::size_t totalCharacters = 0;
    int questions = 0;
    int longMessages = 0;
    for (const auto* m : readable) {
        texts.push_back(normalised(m->text));
        const std::size_t characters = text::characterCount(m->text);
        totalCharacters += characters;
        if (m->text.find('?') != std::string::npos) ++questions;
        if (characters >= 120) ++longMessages;
    }
    const int care = hitCount(texts, kCareCues);
    const int planning = hitCount(texts, kPlanningCues);
    const int affection = hitCount(texts, kAffectionCues);
    const int repair = hitCount(texts, kRepairCues);
    const int play = hitCount(texts, kPlayCues);
    const int breakup = hitCount(texts, kBreakupCues);
    const int family = hitCount(texts, kFamilyCues);
    const int friendship = hitCount(texts, kFriendshipCues);
    const int reopenings = initiatedConversationCount(sorted);
    const double averageCharacters = static_cast<double>(totalCharacters) / s;

    using Kind = RelationshipReplayInsightKind;
    std::vector<RelationshipReplayInsight> insights;
    auto add = [&](Kind kind, int k, const InsightText& words) {
        insights.push_back({std::string(records::rawValue(kind)), kind, words.title, words.summary, confidence(k, s), k});
    };
    const int careEvidence = std::max(care, questions);
    if (careEvidence >= std::max(4, s / 30)) {
        add(Kind::care, careEvidence,
            {"You lead with care",
             "Your messages repeatedly check in, ask questions, and make room for how the other person is doing."});
    }
    const int planningThreshold = std::max(3, s / 45);
    if (planning >= planningThreshold) {
        add(Kind::planning, planning,
            {"You make the plan real",
             "You often turn connection into something concrete by suggesting time together or working out the details."});
    }
    if (affection >= planningThreshold) {
        add(Kind::affection, affection,
            {"Affection is part of your language",
             "Warmth and direct affection show up often enough to look like a real part of how you connect."});
    }
    if (repair >= 2) {
        add(Kind::repair, repair,
            {"You try to repair directly",
             "When something feels off, your side of the conversation shows attempts to understand, apologize, or talk it "
             "through."});
    }
    if (play >= std::max(4, s / 35)) {
        add(Kind::play, play,
            {"Play keeps the connection alive",
             "Humor, laughter, and playful energy are recurring tools in the way you create closeness."});
    }
    if (averageCharacters >= 54.0 || longMessages >= 5) {
        add(Kind::depth, std::max(static_cast<int>(averageCharacters / 12), longMessages),
            {"You communicate with depth",
             "You regularly use fuller messages when something matters instead of keeping every exchange at the surface."});
    }
    if (reopenings >= 3) {
        add(Kind::momentum, reopenings,
            {"You are willing to restart the spark",
             "Your side often reopens the conversation after a natural pause, which suggests you are comfortable showing "
             "interest."});
    } else if (insights.empty()) {
        insights.push_back({"momentum", Kind::momentum, "You stay present",
                            "Your sent messages show consistent participation across this relationship window, even "
                            "without one dominant communication pattern.",
                            0.6, s});
    }
    std::stable_sort(insights.begin(), insights.end(), [](const auto& a, const auto& b) {
        if (a.confidence != b.confidence) return a.confidence > b.confidence;
        return a.evidenceCount > b.evidenceCount;
    });
    if (insights.size() > 6) insights.resize(6);

    RelationshipReplayDraft draft;
    draft.id = newUUIDString();
    draft.conversationID = conversation.id;
    draft.localConversationTitle = conversation.displayTitle;
    draft.window = window;
    draft.generatedAt = now;
    if (!sorted.empty()) {
        draft.firstMessageAt = sorted.front()->sentAt;
        draft.lastMessageAt = sorted.back()->sentAt;
    }
    draft.totalMessageCount = static_cast<int>(messages.size());
    draft.analyzedSentMessageCount = s;
    draft.insights = std::move(insights);
    draft.relationshipSignals = {breakup, family, friendship, affection, planning, repair};
    return draft;
}

}  // namespace velmora::relationships
