#include <algorithm>
#include <cmath>

#include "assistant/personalization_snapshot.h"
#include "assistant/text.h"

namespace velmora::assistant::PersonalizationBuilder {
namespace {

using json = JSONValue;

bool isConnected(const ConnectionDetail& c) { return c.summary.status == ConnectionStatus::connected; }

// The payload of the first connected connection of a provider, when it carries one.
const json* firstPayload(const std::vector<ConnectionDetail>& connections, ConnectionProvider provider) {
    for (const auto& c : connections) {
        if (!isConnected(c) || c.summary.provider != provider) continue;
        return c.data ? &c.data->data : nullptr;
    }
    return nullptr;
}

std::vector<std::string> stringsAt(const json& payload, const char* key) { return payload.strings({key}); }

// The string under `field` of each object element of the array at `arrayKey`.
std::vector<std::string> namesOfObjects(const json& payload, const char* arrayKey, const char* field) {
    std::vector<std::string> names;
    for (const auto& object : payload.objects({arrayKey})) {
        auto it = object.find(field);
        if (it != object.end() && it->second.string()) names.push_back(*it->second.string());
    }
    return names;
}

const std::string* stringAt(const json& payload, const char* key) {
    const json* value = payload.value({key});
    return value ? value->string() : nullptr;
}

std::vector<std::string> firstN(std::vector<std::string> items, std::size_t n) {
    if (items.size() > n) items.resize(n);
    return items;
}

std::vector<std::string> chatGPTTopics(const std::vector<ConnectionDetail>& connections) {
    const json* payload = firstPayload(connections, ConnectionProvider::chatgpt);
    return payload ? firstN(stringsAt(*payload, "conversationTopics"), 4) : std::vector<std::string>{};
}

std::optional<std::string> chatGPTCustomInstructions(const std::vector<ConnectionDetail>& connections) {
    const json* payload = firstPayload(connections, ConnectionProvider::chatgpt);
    if (!payload) return std::nullopt;
    const std::string* value = stringAt(*payload, "customInstructions");
    if (!value) return std::nullopt;
    return *value;
}

std::vector<std::string> pinterestTopics(const std::vector<ConnectionDetail>& connections) {
    const json* payload = firstPayload(connections, ConnectionProvider::pinterest);
    return payload ? firstN(namesOfObjects(*payload, "interests", "name"), 3) : std::vector<std::string>{};
}

std::vector<std::string> eventTopics(const std::vector<ConnectionDetail>& connections) {
    const json* payload = firstPayload(connections, ConnectionProvider::eventbrite);
    return payload ? firstN(stringsAt(*payload, "eventCategories"), 3) : std::vector<std::string>{};
}

std::vector<RelationshipTerm> termsOf(const VelmoraUser& user) {
    if (user.profile && user.profile->relationshipTerm) return *user.profile->relationshipTerm;
    return {};
}

std::string trimmedOccupation(const VelmoraUser& user) {
    if (!user.profile || !user.profile->occupation) return {};
    return text::trimmed(*user.profile->occupation);
}

std::optional<std::string> relationshipSummary(const std::vector<RelationshipTerm>& terms) {
    const auto phrases = relationshipTerms(terms);
    if (phrases.empty()) return std::nullopt;
    return "Looking for " + text::joined(phrases, " and ") + ".";
}

bool hasChatGPT(const std::vector<ConnectionDetail>& connections) {
    return std::any_of(connections.begin(), connections.end(), [](const ConnectionDetail& c) {
        return c.summary.provider == ConnectionProvider::chatgpt && isConnected(c);
    });
}

std::string buildHeadline(const VelmoraUser& user, const std::vector<std::string>& traitHighlights,
                          const std::vector<std::string>& lifeThreads,
                          const std::vector<ConnectionDetail>& connections) {
    const std::string name = user.displayName();
    const std::string occupation = trimmedOccupation(user);
    std::vector<std::string> sentences;
    sentences.push_back(occupation.empty() ? name + "'s local profile is loaded."
                                           : name + " works in " + occupation + ".");
    if (!traitHighlights.empty())
        sentences.push_back("Strong signals include " + text::joinedWithOxfordComma(firstN(traitHighlights, 4)) + ".");
    if (!lifeThreads.empty())
        sentences.push_back("Current themes include " + text::joinedWithOxfordComma(firstN(lifeThreads, 3)) + ".");
    if (auto summary = relationshipSummary(termsOf(user))) sentences.push_back(*summary);
    if (hasChatGPT(connections)) sentences.emplace_back("ChatGPT context is linked.");
    return compactSnippet(text::joined(sentences, " "), 240);
}

std::vector<std::string> derivedConnectionMemories(const std::vector<ConnectionDetail>& connections) {
    std::vector<std::string> out;
    auto addJoined = [&](const char* lead, const std::vector<std::string>& items) {
        if (!items.empty()) out.push_back(lead + text::joined(firstN(items, 3), ", "));
    };
    for (const auto& c : connections) {
        if (!isConnected(c) || !c.data) continue;
        const json& payload = c.data->data;
        switch (c.summary.provider) {
        case ConnectionProvider::pinterest:
            addJoined("Visual inspiration: ", namesOfObjects(payload, "interests", "name"));
            break;
        case ConnectionProvider::googleCalendar:
            addJoined("Upcoming calendar events: ", namesOfObjects(payload, "upcomingEvents", "title"));
            break;
        case ConnectionProvider::appleMusic:
            addJoined("Music taste leans toward ", namesOfObjects(payload, "topArtists", "name"));
            break;
        case ConnectionProvider::chatgpt: {
            addJoined("ChatGPT themes: ", stringsAt(payload, "conversationTopics"));
            const std::string* instructions = stringAt(payload, "customInstructions");
            if (instructions && !instructions->empty())
                out.push_back("ChatGPT custom instructions: " + compactSnippet(*instructions, 110));
            break;
        }
        case ConnectionProvider::photos: {
            const auto summaries = namesOfObjects(payload, "photos", "analysisSummary");
            if (!summaries.empty()) out.push_back("Recent photos suggest " + compactSnippet(summaries.front(), 110));
            break;
        }
        default: break;
        }
    }
    return text::uniqued(out);
}

struct ScoredHighlight {
    std::string text;
    int score;
    std::size_t length;
};

std::vector<std::string> prioritizedMemoryHighlights(const std::vector<VelmoraMemory>& memories,
                                                     const VelmoraUser& user,
                                                     const std::vector<ConnectionDetail>& connections,
                                                     const std::optional<RecentSoloThread>& thread) {
    std::vector<ScoredHighlight> scored;
    auto add = [&](std::string t, int score) {
        const std::size_t n = text::length(t);
        scored.push_back({std::move(t), score, n});
    };
    for (const auto& memory : memories) {
        std::string t = compactSnippet(memory.value, 140);
        if (!t.empty()) {
            const int score = memoryPriority(memory, t, user);
            add(std::move(t), score);
        }
    }
    for (auto& derived : derivedConnectionMemories(connections)) add(std::move(derived), 3);
    if (thread) {
        std::string recap = compactSnippet(thread->recap, 150);
        if (!recap.empty()) add(std::move(recap), 8);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const ScoredHighlight& a, const ScoredHighlight& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.length < b.length;
    });
    std::vector<std::string> texts;
    for (auto& s : scored) texts.push_back(std::move(s.text));
    return firstN(text::uniqued(texts), 6);
}

std::vector<VelmoraContextFact> buildProfileFacts(const VelmoraUser& user,
                                                  const std::vector<std::string>& connectedSources,
                                                  const std::vector<std::string>& lifeThreads) {
    std::vector<VelmoraContextFact> facts;
    const std::string occupation = trimmedOccupation(user);
    if (!occupation.empty()) facts.push_back({"occupation", "Occupation", occupation});
    const auto goals = relationshipTerms(termsOf(user));
    if (!goals.empty()) facts.push_back({"goals", "Relationship goals", text::joined(goals, ", ")});
    if (!lifeThreads.empty())
        facts.push_back({"themes", "Current themes", text::joinedWithOxfordComma(firstN(lifeThreads, 3))});
    if (!connectedSources.empty())
        facts.push_back({"sources", "Linked sources", text::joinedWithOxfordComma(firstN(connectedSources, 4))});
    if (user.bios && !user.bios->empty() && !text::isBlank(user.bios->front().content))
        facts.push_back({"bio", "Bio pulse", compactSnippet(user.bios->front().content, 140)});
    if (facts.size() > 4) facts.resize(4);
    return facts;
}

std::vector<VelmoraStandoutTrait> buildStandoutTraits(const std::vector<VelmoraTrait>& sorted) {
    std::vector<VelmoraStandoutTrait> out;
    for (std::size_t i = 0; i < sorted.size() && i < 6; ++i) {
        const auto& t = sorted[i];
        std::optional<std::string> category;
        if (t.trait.category) category = t.trait.category->contextBucketDisplayName();
        out.push_back({t.id, t.trait.name, std::round(t.value * 100.0) / 100.0, category});
    }
    return out;
}

std::vector<VelmoraContextRecap> buildContextRecaps(const std::optional<RecentSoloThread>& thread,
                                                    const std::vector<std::string>& lifeThreads,
                                                    const std::vector<std::string>& memoryHighlights) {
    std::vector<VelmoraContextRecap> recaps;
    if (thread && !text::isBlank(thread->recap))
        recaps.push_back({"recent-solo-thread", "Recent Velmora recap", compactSnippet(thread->recap, 220)});
    if (!lifeThreads.empty())
        recaps.push_back({"current-themes", "Current focus",
                          "Current themes include " + text::joinedWithOxfordComma(firstN(lifeThreads, 3)) + "."});
    else if (!memoryHighlights.empty())
        recaps.push_back({"remembered-thread", "Remembered thread",
                          compactSnippet(text::joined(firstN(memoryHighlights, 2), " "), 220)});
    return recaps;
}

const std::vector<std::string_view> kFirstPerson = {" i ", " i'm ", " i\u2019m ", " ive ", " i've ", " my ", " me ", " mine "};
const std::vector<std::string_view> kWorkWords = {" advisor ", " coworker ", " manager ", " mentor ", " client "};

}  // namespace

int memoryPriority(const VelmoraMemory& memory, std::string_view compacted, const VelmoraUser& user) {
    const std::string padded = " " + text::lowercased(compacted) + " ";
    int score = memory.evidence ? 4 : 0;
    if (memory.category && !memory.category->empty()) score += 1;
    if (containsAny(padded, kFirstPerson)) score += 4;
    for (const auto& token : text::alphanumericPieces(text::lowercased(user.displayName()))) {
        if (text::length(token) < 2) continue;
        if (text::contains(padded, " " + token + " ")) {
            score += 3;
            break;
        }
    }
    const std::size_t length = text::length(compacted);
    if (length > 23 && length < 161) score += 1;
    if (containsAny(padded, kWorkWords)) score -= 4;
    return score;
}

PersonalizationSnapshot build(const VelmoraUser& user, const std::vector<VelmoraTrait>& traits,
                              const std::vector<VelmoraMemory>& memories,
                              const std::vector<ConnectionDetail>& connections,
                              const std::optional<RecentSoloThread>& recentSoloThread) {
    PersonalizationSnapshot s;
    std::vector<VelmoraTrait> sorted = traits;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const VelmoraTrait& a, const VelmoraTrait& b) { return a.value > b.value; });
    for (std::size_t i = 0; i < sorted.size() && i < 12; ++i) s.traitHighlights.push_back(sorted[i].trait.name);
    for (const auto& c : connections)
        if (isConnected(c)) s.connectedSources.emplace_back(records::label(c.summary.provider));
    s.chatGPTTopics = chatGPTTopics(connections);
    s.chatGPTCustomInstructions = chatGPTCustomInstructions(connections);
    std::vector<std::string> threads = s.chatGPTTopics;
    for (auto& t : pinterestTopics(connections)) threads.push_back(std::move(t));
    for (auto& t : eventTopics(connections)) threads.push_back(std::move(t));
    s.lifeThreads = firstN(text::uniqued(threads), 5);
    s.headline = buildHeadline(user, s.traitHighlights, s.lifeThreads, connections);
    s.memoryHighlights = prioritizedMemoryHighlights(memories, user, connections, recentSoloThread);

    VelmoraContextBundle& bundle = s.contextBundle;
    bundle.profileSummary = s.headline;
    bundle.profileFacts = buildProfileFacts(user, s.connectedSources, s.lifeThreads);
    bundle.standoutTraits = buildStandoutTraits(sorted);
    for (std::size_t i = 0; i < s.memoryHighlights.size() && i < 4; ++i)
        bundle.memories.push_back({"memory-" + std::to_string(i), s.memoryHighlights[i]});
    bundle.recaps = buildContextRecaps(recentSoloThread, s.lifeThreads, s.memoryHighlights);

    s.promptContext = buildPromptContext(bundle, s.connectedSources, s.lifeThreads, user);
    s.chatGPTPromptContext = buildChatGPTPromptContext(bundle, s.connectedSources, s.lifeThreads, s.chatGPTTopics,
                                                       s.chatGPTCustomInstructions);
    s.totalTraitCount = static_cast<int>(traits.size());
    s.hasChatGPTConnection = hasChatGPT(connections);
    s.user = user;
    s.recentSoloThread = recentSoloThread;
    return s;
}

PersonalizationSnapshot localOnly(const std::string& ownerKey) {
    PersonalizationSnapshot s;
    s.user.id = ownerKey;
    s.user.role = VelmoraRole::user();
    s.promptContext = localOnlyPromptContext();
    s.contextBundle.profileSummary = std::string(kLocalOnlyProfileSummary);
    s.headline = std::string(kLocalOnlyHeadline);
    return s;
}

}  // namespace velmora::assistant::PersonalizationBuilder
