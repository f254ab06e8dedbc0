// Times the turn pipeline over a large vault: the planner, the vault's ranked retrieval
// with the plan, and the prompt build with the retrieved documents behind world-model
// cards. Prints figures; the goal is under 20 ms per turn on one core.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "assistant/prompt_builder.h"
#include "assistant/text.h"
#include "vault/local_data_vault.h"
#include "vault/local_data_vault_search.h"

#include "../sample_words.h"

using namespace velmora;
using namespace velmora::assistant;
using Clock = std::chrono::steady_clock;

namespace {

using velmora::bench::sentence;

LocalDataVaultDocument makeDocument(int i, LocalDataVaultSourceKind kind, std::string sourceID, std::string sourceTitle) {
    LocalDataVaultDocument d;
    d.id = sourceID + "-" + std::to_string(i);
    d.sourceID = std::move(sourceID);
    d.sourceKind = kind;
    d.sourceTitle = std::move(sourceTitle);
    d.title = sentence(static_cast<unsigned>(i), 4);
    d.preview = sentence(static_cast<unsigned>(i) + 7, 12);
    d.body = sentence(static_cast<unsigned>(i) + 13, 120);
    d.tags = {sentence(static_cast<unsigned>(i) + 3, 1)};
    return d;
}

PersonalizationSnapshot snapshot() {
    PersonalizationSnapshot s;
    UserProfile profile;
    profile.name = "Mara";
    profile.occupation = "nurse";
    s.user.profile = profile;
    s.headline = "Mara works in nurse. Strong signals include Warmth, Curiosity, Wit, and Patience.";
    for (int i = 0; i < 12; ++i) {
        s.traitHighlights.push_back("trait " + sentence(static_cast<unsigned>(i), 2));
        s.memoryHighlights.push_back(sentence(static_cast<unsigned>(i) + 100, 20));
        s.lifeThreads.push_back(sentence(static_cast<unsigned>(i) + 200, 3));
        s.chatGPTTopics.push_back(sentence(static_cast<unsigned>(i) + 300, 3));
        s.contextBundle.profileFacts.push_back({"f", "Fact", sentence(static_cast<unsigned>(i) + 400, 8)});
        s.contextBundle.memories.push_back({"m", sentence(static_cast<unsigned>(i) + 500, 20)});
    }
    s.recentSoloThread.emplace().recap = "We talked about the night shifts and feeling tired.";
    return s;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
    using K = LocalDataVaultSourceKind;
    const std::pair<K, const char*> kinds[] = {{K::memories, "Memories"},       {K::calendar, "Calendar rhythm"},
                                               {K::mail, "Correspondence"},     {K::browserHistory, "Web rhythm"},
                                               {K::contacts, "People"},         {K::threads, "Threads"},
                                               {K::activity, "Activity rhythm"}, {K::tolvaRead, "Tolva's read"}};
    vault::LocalDataVault store;
    store.ownerKey = "bench";
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        vault::LocalDataVaultSourceBackup source;
        source.id = "local-bench-" + std::to_string(k);
        source.kind = kinds[k].first;
        source.title = kinds[k].second;
        for (int i = 0; i < 10000 / static_cast<int>(std::size(kinds)); ++i)
            source.documents.push_back(makeDocument(i + static_cast<int>(k) * 10000, kinds[k].first, source.id, kinds[k].second));
        store.sources.push_back(std::move(source));
    }
    std::vector<LocalDataVaultDocument> cards;
    for (int i = 0; i < 2000; ++i)
        cards.push_back(makeDocument(i, K::tolvaRead, std::string(kWorldModelSourceID), "Personal world model"));

    const auto indexStart = Clock::now();
    const vault::LocalDataVaultSearchIndex index(store);
    const double indexMs = millisecondsSince(indexStart);

    const auto person = snapshot();
    const PersonalizationSettings settings;
    LocalModelDescriptor model;
    model.id = "bench-model";
    model.displayName = "Bench 1B";
    model.fileName = "bench-ekv8192.gguf";
    std::vector<ChatBubble> history(6);
    for (std::size_t i = 0; i < history.size(); ++i) {
        history[i].role = i % 2 ? BubbleRole::assistant : BubbleRole::user;
        history[i].text = sentence(static_cast<unsigned>(i) + 900, 30);
    }
    const std::string messages[] = {"i can't sleep after night shifts, talk to me",
                                    "help me plan a weekend with my sister in lisbon",
                                    "honestly, what should i do about work"};

    constexpr int kRounds = 30;
    double buildOnly = 0, wholeTurn = 0, worstTurn = 0, firstTurn = 0;
    std::size_t promptCharacters = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string& message = messages[round % 3];
        const auto turnStart = Clock::now();
        const std::string recent = AssistantTurnPlanner::recentUserContext(history);
        const auto plan = AssistantTurnPlanner::retrievalPlan(message, recent, ConversationSource::privateTolva,
                                                              AssistantMemoryPolicy::steady, model);
        const auto results = index.retrieve({plan.queryVariants, plan.preferredSourceKinds, plan.maxDocuments});
        // Cards stand first, then the retrieved documents, as the controller orders them.
        std::vector<LocalDataVaultDocument> documents = cards;
        for (const auto& r : results) documents.push_back(r.document);
        const auto buildStart = Clock::now();
        const auto context = AssistantPromptBuilder::build({person, settings, ConversationSource::privateTolva,
                                                            AssistantResident::tolva, AssistantMemoryPolicy::steady,
                                                            message, history, documents, model, false});
        const double buildMs = millisecondsSince(buildStart);
        const double turnMs = millisecondsSince(turnStart);
        if (round == 0) {
            firstTurn = turnMs;  // loads ICU's break rules; reported apart
            continue;
        }
        buildOnly += buildMs;
        wholeTurn += turnMs;
        worstTurn = std::max(worstTurn, turnMs);
        promptCharacters = text::length(context.promptContext) + text::length(context.localSystemPrompt) +
                           text::length(context.localTurnContext.value_or(""));
    }
    std::printf("vault: %zu documents in %zu sources, %zu world-model cards\n", index.documentCount(),
                store.sources.size(), cards.size());
    std::printf("search index built once per vault: %.1f ms\n", indexMs);
    std::printf("first turn of the process (cold):             %.3f ms\n", firstTurn);
    std::printf("prompt build (AssistantPromptBuilder::build): %.3f ms per turn\n", buildOnly / (kRounds - 1));
    std::printf("whole turn (plan + retrieve + build):          %.3f ms per turn, worst %.3f ms (goal < 20 ms)\n",
                wholeTurn / (kRounds - 1), worstTurn);
    std::printf("characters written per turn: %zu\n", promptCharacters);
    return 0;
}
