// Compiling world-model cards for one turn against a large world model: 5,000 beliefs,
// 2,000 events, 500 episodes. Prints the one-off preparation of the model and the per-turn
// compile time; the goal for a turn is under 10 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "worldmodel/world_context_compiler.h"

using namespace velmora;
using namespace velmora::worldmodel;
using Clock = std::chrono::steady_clock;

namespace {

Date currentDate() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

const char* kWords[] = {"climbing", "coffee",  "morning", "project", "deadline", "garden", "music",  "travel",
                        "family",   "dinner",  "weekend", "running", "reading",  "cooking", "office", "friends",
                        "budget",   "holiday", "piano",   "studio",  "market",   "river",  "hiking", "painting"};

std::string sentence(std::mt19937& rng, int words) {
    std::string out;
    for (int i = 0; i < words; ++i) out += (i ? " " : "") + std::string(kWords[rng() % std::size(kWords)]);
    return out;
}

PersonalWorldModel largeModel() {
    std::mt19937 rng(7);
    const Date now = currentDate();
    PersonalWorldModel model = PersonalWorldModel::empty("bench", now);
    for (int i = 0; i < 8000; ++i) {
        PersonalEvidence e;
        e.id = "evidence-" + std::to_string(i);
        e.sourceKind = vault::kAllSourceKinds[static_cast<std::size_t>(i) % vault::kSourceKindCount];
        e.ingestedAt = now - std::chrono::hours(i);
        e.content = sentence(rng, 30);
        e.confidence = 0.8;
        model.evidence.push_back(std::move(e));
    }
    model.entities.push_back({"entity:self", PersonalEntityType::selfEntity, "Me", {}, now, now, true, std::nullopt});
    for (int i = 0; i < 400; ++i) {
        model.entities.push_back({"entity-" + std::to_string(i), PersonalEntityType::person,
                                  "Person" + std::to_string(i) + " Example", {"P" + std::to_string(i)}, now, now, false,
                                  std::nullopt});
    }
    const auto someEvidence = [&] {
        std::vector<std::string> ids;
        for (int k = 0; k < 4; ++k) ids.push_back("evidence-" + std::to_string(rng() % 8000));
        return ids;
    };
    for (int i = 0; i < 5000; ++i) {
        PersonalBelief b;
        b.id = "belief-" + std::to_string(i);
        b.subjectEntityID = i % 3 == 0 ? "entity:self" : "entity-" + std::to_string(rng() % 400);
        b.predicate = kWords[rng() % std::size(kWords)];
        b.claim = sentence(rng, 12);
        b.status = PersonalBeliefStatus::supported;
        b.confidence = 0.6;
        b.evidenceForIDs = someEvidence();
        b.firstObservedAt = b.lastUpdatedAt = now - std::chrono::hours(rng() % 9000);
        b.contextTags = {kWords[rng() % std::size(kWords)]};
        model.beliefs.push_back(std::move(b));
    }
    for (int i = 0; i < 2000; ++i) {
        model.events.push_back({"event-" + std::to_string(i), PersonalEventType::milestone, sentence(rng, 4),
                                sentence(rng, 20), now - std::chrono::hours(rng() % 9000), std::nullopt,
                                {"entity-" + std::to_string(rng() % 400)}, someEvidence(), 0.7, false, std::nullopt});
    }
    for (int i = 0; i < 500; ++i) {
        model.episodes.push_back({"episode-" + std::to_string(i), sentence(rng, 4), sentence(rng, 25),
                                  now - std::chrono::hours(rng() % 9000), std::nullopt,
                                  {"entity-" + std::to_string(rng() % 400)}, someEvidence(), {}, 0.6, false,
                                  LifeEpisodeStatus::active, std::nullopt});
    }
    return model;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
    const PersonalWorldModel model = largeModel();
    const auto prepareStart = Clock::now();
    const PersonalWorldContextIndex index(model);
    const double prepare = millisecondsSince(prepareStart);

    const DisabledLocalSemanticRetriever retriever;
    const WorldContextPlan plan{WorldContextPlan::Intent::reflection, false, {vault::LocalDataVaultSourceKind::calendar},
                                "Reflection", "Balanced pass"};
    const char* turns[] = {
        "I keep thinking about my weekend with Person12 Example and the climbing trip",
        "What should I cook for dinner with P7 and friends after the market?",
        "Honestly the project deadline at the office is wearing me down",
    };
    // The first turn also builds the per-thread date formatter and first-person pattern.
    const auto firstStart = Clock::now();
    PersonalWorldContextCompiler::compile(index, turns[0], "", plan, AssistantMemoryPolicy::steady, 4, retriever,
                                          currentDate());
    const double first = millisecondsSince(firstStart);
    std::vector<double> times;
    std::size_t cards = 0;
    for (int round = 0; round < 20; ++round) {
        for (const char* turn : turns) {
            const auto start = Clock::now();
            const auto selection = PersonalWorldContextCompiler::compile(
                index, turn, "we talked about the garden | and the river walk", plan, AssistantMemoryPolicy::steady, 4,
                retriever, currentDate());
            times.push_back(millisecondsSince(start));
            cards += selection.documents.size();
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("world model: %zu beliefs, %zu events, %zu episodes, %zu entities, %zu evidence\n", model.beliefs.size(),
                model.events.size(), model.episodes.size(), model.entities.size(), model.evidence.size());
    std::printf("prepare once per world model: %.2f ms\n", prepare);
    std::printf("first turn on a thread: %.2f ms\n", first);
    std::printf("compile per turn: median %.2f ms, worst %.2f ms over %zu turns (goal under 10 ms); %zu cards\n",
                times[times.size() / 2], times.back(), times.size(), cards);
    return 0;
}
