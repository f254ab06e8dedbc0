#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "reasoning_text.h"
#include "world_context_prepared.h"

namespace velmora::worldmodel::PersonalWorldContextCompiler {
namespace {

enum class Kind { belief, episode, event };

struct RankedCandidate {
    Kind kind;
    std::size_t index;  // into the model's list of that kind
    long long score;
    Date date;
};

const std::unordered_set<std::string_view>& stopWords() {
    static const std::unordered_set<std::string_view> words{"about", "after", "always", "been", "does", "from",
                                                            "have",  "into",  "just",   "that", "them", "they",
                                                            "this",  "what",  "when",   "with", "your"};
    return words;
}

long long recencyPoints(Date reference, Date date) {
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(reference - date).count();
    if (age < 604800) return 10;
    if (age < 7776000) return 5;
    if (age < 31536000) return 2;
    return 0;
}

long long rounded(double value) { return std::isfinite(value) ? text::roundedHalfAway(value) : 0; }

bool rankedCandidateOrder(const RankedCandidate& a, const RankedCandidate& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.date > b.date;
}

bool isFirstPerson(std::string_view turnText) {
    thread_local text::WholeWordMatcher firstPerson({"i", "i'm", "me", "my", "mine", "myself"});
    return firstPerson.matches(turnText);
}

std::string_view prefix(Kind kind) {
    switch (kind) {
        case Kind::belief: return "belief:";
        case Kind::episode: return "episode:";
        case Kind::event: return "event:";
    }
    return {};
}

}  // namespace

std::vector<std::string> keywords(std::string_view text) {
    const std::string lowered = text::lowercased(text);
    std::vector<std::string> words;
    std::set<std::string_view> seen;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(lowered.data());
    const auto size = static_cast<std::int32_t>(lowered.size());
    std::int32_t start = 0;
    std::size_t characters = 0;  // a mark joins the character before it
    const auto finish = [&](std::int32_t end) {
        const std::string_view piece(lowered.data() + start, static_cast<std::size_t>(end - start));
        if (characters > 2 && !stopWords().count(piece) && seen.insert(piece).second) words.emplace_back(piece);
    };
    for (std::int32_t i = 0; i < size;) {
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, size, c);
        const auto category = U_GET_GC_MASK(c < 0 ? 0xFFFD : c);
        if (category & (U_GC_L_MASK | U_GC_N_MASK)) {
            ++characters;
        } else if (!(category & U_GC_M_MASK) || at == start) {
            finish(at);
            start = i;
            characters = 0;
        }
    }
    finish(size);
    return words;
}

std::vector<std::string> uniqued(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    std::unordered_set<std::string_view> seen;
    for (const auto& v : values) {
        if (seen.insert(v).second) out.push_back(v);
    }
    return out;
}

namespace {

struct Ranking {
    std::vector<const PersonalEntity*> mentioned;
    std::vector<RankedCandidate> beliefs, episodes, events, merged;
};

Ranking rank(const PersonalWorldContextIndex& index, std::string_view query, std::string_view recentContext,
             const WorldContextPlan& plan, AssistantMemoryPolicy memoryPolicy,
             const PersonalWorldSemanticRetrieving& retriever, Date now) {
    Ranking ranking;
    const auto& prepared = index.prepared();
    const PersonalWorldModel& model = *prepared.model;
    const std::string turnText = std::string(query) + " " + std::string(recentContext);
    // Query keywords as a membership table over the model's keyword dictionary.
    std::vector<bool> isQueryKeyword(prepared.dictionary.size(), false);
    for (const auto& word : keywords(turnText)) {
        if (const auto it = prepared.dictionary.find(word); it != prepared.dictionary.end()) isQueryKeyword[it->second] = true;
    }
    const auto shared = [&](const std::vector<std::uint32_t>& ids) {
        long long count = 0;
        for (auto id : ids) count += isQueryKeyword[id] ? 1 : 0;
        return count;
    };

    ranking.mentioned = index.entitiesMentioned(turnText);
    std::unordered_set<std::string_view> resolved;
    for (const auto* entity : ranking.mentioned) resolved.insert(entity->id);

    const bool firstPerson = isFirstPerson(turnText);
    const bool reflective = plan.intent == WorldContextPlan::Intent::reflection;
    const bool historyTurn = reflective && !plan.quickDepth;
    const bool selfReflection = reflective && firstPerson;
    const long long policyIndex = static_cast<long long>(memoryPolicy);
    std::uint32_t preferredKinds = 0;
    for (auto kind : plan.preferredSourceKinds) preferredKinds |= 1u << static_cast<unsigned>(kind);
    const Date reference = std::max(now, model.updatedAt);

    std::map<std::string, double, std::less<>> semantic;
    for (const auto& match : retriever.semanticMatches(turnText)) {
        const double similarity = std::isfinite(match.similarity) ? std::clamp(match.similarity, 0.0, 1.0) : 0.0;
        auto& best = semantic[match.candidateKey];
        best = std::max(best, similarity);
    }
    const auto semanticTerm = [&](Kind kind, const std::string& id, long long& score, bool& signal) {
        if (semantic.empty()) return;
        const auto it = semantic.find(std::string(prefix(kind)) + id);
        if (it == semantic.end()) return;
        score += rounded(it->second * 32);
        signal = true;
    };
    const auto countResolved = [&](const std::vector<std::string>& ids) {
        std::set<std::string_view> distinct;
        for (const auto& id : ids) {
            if (resolved.count(id)) distinct.insert(id);
        }
        return static_cast<long long>(distinct.size());
    };
    const auto touchesSelf = [](const std::vector<std::string>& ids) {
        return ids.empty() || std::find(ids.begin(), ids.end(), kSelfEntityID) != ids.end();
    };

    auto& beliefs = ranking.beliefs;
    auto& episodes = ranking.episodes;
    auto& events = ranking.events;
    for (std::size_t i = 0; i < model.beliefs.size(); ++i) {
        const auto& b = model.beliefs[i];
        const bool current = b.isCurrent();
        if (!current && !historyTurn) continue;
        bool signal = resolved.count(b.subjectEntityID) > 0;
        long long score = signal ? 100 : 0;
        if (b.subjectEntityID == kSelfEntityID && selfReflection) {
            score += 58 + 4 * policyIndex;
            signal = true;
        }
        const long long sharedWords = shared(prepared.beliefs[i].keywords);
        score += 12 * sharedWords;
        signal = signal || sharedWords > 0;
        score += rounded(b.confidence * 12) + recencyPoints(reference, b.lastUpdatedAt);
        semanticTerm(Kind::belief, b.id, score, signal);
        if (prepared.beliefs[i].supportKinds & preferredKinds) score += 8;
        if (!current) score += 18;
        if (signal && score >= 18) beliefs.push_back({Kind::belief, i, score, b.lastUpdatedAt});
    }
    for (std::size_t i = 0; i < model.episodes.size(); ++i) {
        const auto& e = model.episodes[i];
        const long long entityScore = 100 * countResolved(e.entityIDs);
        const long long wordScore = 12 * shared(prepared.episodes[i].keywords);
        long long score = entityScore + wordScore;
        bool signal = score > 0;
        if (historyTurn && touchesSelf(e.entityIDs)) {
            score += 48 + 4 * policyIndex;
            signal = true;
        }
        if (firstPerson && e.status == LifeEpisodeStatus::active) score += 8;
        const Date date = e.endDate.value_or(e.startDate);
        score += rounded(e.confidence * 10) + recencyPoints(reference, date);
        semanticTerm(Kind::episode, e.id, score, signal);
        if (signal && score >= 18) episodes.push_back({Kind::episode, i, score, date});
    }
    for (std::size_t i = 0; i < model.events.size(); ++i) {
        const auto& e = model.events[i];
        long long score = 100 * countResolved(e.entityIDs) + 12 * shared(prepared.events[i].keywords);
        bool signal = score > 0;
        if (historyTurn && touchesSelf(e.entityIDs)) {
            score += 44 + 4 * policyIndex;
            signal = true;
        }
        const Date date = e.endDate.value_or(e.occurredAt);
        score += rounded(e.confidence * 10) + recencyPoints(reference, date);
        semanticTerm(Kind::event, e.id, score, signal);
        if (signal && score >= 18) events.push_back({Kind::event, i, score, date});
    }

    for (auto* list : {&beliefs, &episodes, &events}) std::stable_sort(list->begin(), list->end(), rankedCandidateOrder);
    auto& merged = ranking.merged;
    merged.reserve(beliefs.size() + episodes.size() + events.size());
    for (auto* list : {&beliefs, &episodes, &events}) merged.insert(merged.end(), list->begin(), list->end());
    std::stable_sort(merged.begin(), merged.end(), rankedCandidateOrder);
    return ranking;
}

const std::string& idOf(const PersonalWorldModel& model, const RankedCandidate& c) {
    switch (c.kind) {
        case Kind::belief: return model.beliefs[c.index].id;
        case Kind::episode: return model.episodes[c.index].id;
        case Kind::event: break;
    }
    return model.events[c.index].id;
}

}  // namespace

std::vector<ScoredCandidate> candidateScores(const PersonalWorldContextIndex& index, std::string_view query,
                                             std::string_view recentContext, const WorldContextPlan& plan,
                                             AssistantMemoryPolicy memoryPolicy,
                                             const PersonalWorldSemanticRetrieving& semanticRetriever, Date now) {
    const auto ranking = rank(index, query, recentContext, plan, memoryPolicy, semanticRetriever, now);
    std::vector<ScoredCandidate> out;
    for (const auto& c : ranking.merged) out.push_back({std::string(prefix(c.kind)) + idOf(index.model(), c), c.score});
    return out;
}

PersonalWorldContextSelection compile(const PersonalWorldContextIndex& index, std::string_view query,
                                      std::string_view recentContext, const WorldContextPlan& plan,
                                      AssistantMemoryPolicy memoryPolicy, int maxDocuments,
                                      const PersonalWorldSemanticRetrieving& retriever, Date now,
                                      const WorldContextDateFormatter& dates) {
    PersonalWorldContextSelection selection;
    if (maxDocuments <= 0) {
        selection.retrievalSummary = "World-model context budget was zero.";
        return selection;
    }
    const auto& prepared = index.prepared();
    const PersonalWorldModel& model = *prepared.model;
    const auto ranking = rank(index, query, recentContext, plan, memoryPolicy, retriever, now);
    for (const auto* entity : ranking.mentioned) selection.resolvedEntityIDs.push_back(entity->id);
    const auto& [mentioned, beliefs, episodes, events, merged] = ranking;
    const auto limit = static_cast<std::size_t>(maxDocuments);
    std::vector<RankedCandidate> chosen;
    std::set<std::string> used;
    const auto appendIfAvailable = [&](const RankedCandidate* c) {
        if (!c || chosen.size() >= limit) return;
        if (used.insert(std::string(prefix(c->kind)) + idOf(model, *c)).second) chosen.push_back(*c);
    };
    const auto first = [](const std::vector<RankedCandidate>& list) { return list.empty() ? nullptr : &list.front(); };
    if (!plan.quickDepth && plan.intent != WorldContextPlan::Intent::other && maxDocuments >= 2) {
        appendIfAvailable(first(beliefs));
        appendIfAvailable(episodes.empty() ? first(events) : first(episodes));
        if (maxDocuments >= 3) appendIfAvailable(first(events));
    }
    for (std::size_t i = 0; i < merged.size() && chosen.size() < limit; ++i) appendIfAvailable(&merged[i]);

    std::vector<std::string> supporting, contradicting;
    std::vector<std::string> episodeEvidence, eventEvidence;
    for (const auto& c : chosen) {
        switch (c.kind) {
            case Kind::belief: {
                const auto& b = model.beliefs[c.index];
                selection.beliefIDs.push_back(b.id);
                supporting.insert(supporting.end(), b.evidenceForIDs.begin(), b.evidenceForIDs.end());
                contradicting.insert(contradicting.end(), b.evidenceAgainstIDs.begin(), b.evidenceAgainstIDs.end());
                selection.documents.push_back(
                    PersonalWorldContextCards::beliefDocument(b, prepared.evidenceByID, prepared.entityByID, dates));
                break;
            }
            case Kind::episode: {
                const auto& e = model.episodes[c.index];
                selection.episodeIDs.push_back(e.id);
                episodeEvidence.insert(episodeEvidence.end(), e.evidenceIDs.begin(), e.evidenceIDs.end());
                selection.documents.push_back(
                    PersonalWorldContextCards::episodeDocument(e, prepared.evidenceByID, prepared.entityByID, dates));
                break;
            }
            case Kind::event: {
                const auto& e = model.events[c.index];
                selection.eventIDs.push_back(e.id);
                eventEvidence.insert(eventEvidence.end(), e.evidenceIDs.begin(), e.evidenceIDs.end());
                selection.documents.push_back(
                    PersonalWorldContextCards::eventDocument(e, prepared.evidenceByID, prepared.entityByID, dates));
                break;
            }
        }
    }
    supporting.insert(supporting.end(), episodeEvidence.begin(), episodeEvidence.end());
    supporting.insert(supporting.end(), eventEvidence.begin(), eventEvidence.end());
    selection.supportingEvidenceIDs = uniqued(supporting);
    selection.contradictingEvidenceIDs = uniqued(contradicting);

    if (selection.documents.empty()) {
        selection.retrievalSummary = "No sufficiently relevant structured belief, event, or episode was selected.";
    } else {
        selection.retrievalSummary =
            "Resolved " + std::to_string(mentioned.size()) + " entities; selected " +
            std::to_string(selection.beliefIDs.size()) + " beliefs, " + std::to_string(selection.eventIDs.size()) +
            " events, and " + std::to_string(selection.episodeIDs.size()) + " episodes using the planner's " +
            text::lowercased(plan.intentTitle) + " / " + text::lowercased(plan.depthTitle) + " policy and " +
            text::lowercased(retriever.providerLabel()) + ".";
    }
    return selection;
}

}  // namespace velmora::worldmodel::PersonalWorldContextCompiler
