// Figures for the two hot paths of relationship intelligence: the people context built for
// every reply, and the replay analysis of one long Messages thread.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "../timing.h"
#include "platform/process_memory.h"
#include "relationships/people_context.h"
#include "relationships/people_vault_index.h"
#include "relationships/person_context_builder.h"
#include "relationships/replay_analyzer.h"

using namespace velmora;
using namespace velmora::relationships;
using Clock = std::chrono::steady_clock;
using bench::millisecondsSince;
using bench::threadCPUMilliseconds;

namespace {

const char* kWords[] = {"dinner", "plans", "weekend", "call",  "coffee", "trip",   "gift",  "notes", "music", "walk",
                        "work",   "movie", "garden",  "train", "lunch",  "market", "park",  "books", "tea",   "later"};

std::string sentence(std::mt19937& rng, int words) {
    std::string out;
    for (int i = 0; i < words; ++i) {
        if (i) out += ' ';
        out += kWords[rng() % 20];
    }
    return out;
}

Date at(int seconds) { return Date(std::chrono::seconds(1704067200 + seconds)); }

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void peopleContextForOneTurn() {
    std::mt19937 rng(7);
    std::vector<RelationshipPerson> people;
    for (int i = 0; i < 500; ++i) {
        const std::string name = "Person" + std::to_string(i);
        people.push_back(RelationshipPerson::make("P-" + std::to_string(i), name, {name + "y", "P" + std::to_string(i)}, i,
                                                  {"img-" + std::to_string(i)}, std::nullopt, false, {},
                                                  i % 3 ? RelationshipRole::friend_ : RelationshipRole::unconfirmed,
                                                  std::nullopt, at(0), at(i)));
    }
    using SK = vault::LocalDataVaultSourceKind;
    const SK kinds[] = {SK::calendar, SK::mail, SK::contacts, SK::threads, SK::memories, SK::relationshipReplay};
    std::vector<vault::LocalDataVaultDocument> documents;
    for (int i = 0; i < 20000; ++i) {
        vault::LocalDataVaultDocument d;
        d.id = "doc-" + std::to_string(i);
        d.sourceKind = kinds[i % 6];
        d.sourceID = "local-source";
        d.sourceTitle = "Source " + std::to_string(i % 6);
        d.title = sentence(rng, 3);
        d.preview = sentence(rng, 12);
        d.body = d.sourceKind == SK::threads ? "User: " + sentence(rng, 10) + "\nTolva: " + sentence(rng, 10)
                                             : sentence(rng, 30);
        // One document in fifty names someone.
        if (i % 50 == 0) d.body += " with Person" + std::to_string(rng() % 500);
        d.tags = {"local", kWords[i % 20]};
        d.updatedAt = at(i);
        documents.push_back(std::move(d));
    }
    std::vector<storage::LocalConversationSession> sessions;
    for (int s = 0; s < 60; ++s) {
        storage::LocalConversationSession session;
        session.id = "s" + std::to_string(s);
        session.updatedAt = records::Date(std::chrono::seconds(1704067200 + s));
        for (int m = 0; m < 20; ++m) {
            records::ChatBubble b;
            b.id = session.id + "-" + std::to_string(m);
            b.role = m % 2 ? records::BubbleRole::assistant : records::BubbleRole::user;
            b.text = sentence(rng, 14) + (m % 6 == 0 ? " I met Person" + std::to_string(rng() % 500) : "");
            if (m % 8 == 0) b.text += " and my friend Jordan called";
            session.messages.push_back(std::move(b));
        }
        sessions.push_back(std::move(session));
    }
    const std::string message = "Should I invite Person42 and Jordan to dinner this weekend?";
    const std::string recent = "Person7y said the garden looks great";

    // The vault's people index is made once per vault change, off the turn's path, as the
    // chat's context cache does; a turn then only searches it.
    std::vector<double> indexing;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const PeopleVaultIndex index(documents);
        indexing.push_back(millisecondsSince(start));
    }
    const PeopleVaultIndex index(documents);

    std::vector<double> mentioned, docs, unindexed, candidates, total, cpu;
    std::size_t sizes = 0;
    bool same = true;
    for (int run = 0; run < 15; ++run) {
        const double cpuStart = threadCPUMilliseconds();
        const auto start = Clock::now();
        const auto who = RelationshipPersonContextBuilder::mentionedPeople(message, recent, people);
        const double t1 = millisecondsSince(start);
        const auto personDocs = RelationshipPersonContextBuilder::indexedContextDocuments(who, sessions, index);
        const double t2 = millisecondsSince(start);
        const auto all = RelationshipPersonContextBuilder::mentionCandidates(sessions, {}, people, at(99999));
        const auto named = RelationshipPersonContextBuilder::mentionedCandidates(message, recent, all);
        const auto candidateDocs = RelationshipPersonContextBuilder::contextDocuments(named);
        const double t3 = millisecondsSince(start);
        mentioned.push_back(t1);
        docs.push_back(t2 - t1);
        candidates.push_back(t3 - t2);
        total.push_back(t3);
        cpu.push_back(threadCPUMilliseconds() - cpuStart);
        sizes = personDocs.size() * 100 + candidateDocs.size();
        // The same documents as when the vault is indexed within the turn.
        const auto again = Clock::now();
        same = same && RelationshipPersonContextBuilder::contextDocuments(who, sessions, documents) == personDocs;
        unindexed.push_back(millisecondsSince(again));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("people context for one turn (500 saved people, 20000 vault documents, 60 local chats of 20 messages)\n");
    std::printf("  vault people index %8.2f ms median of %zu, once per vault change (not part of a turn)\n",
                median(indexing), indexing.size());
    std::printf("  mentioned people   %8.2f ms\n", median(mentioned));
    std::printf("  person documents   %8.2f ms (%zu documents; %.2f ms when the turn indexes the vault itself; same "
                "documents: %s)\n",
                median(docs), sizes / 100, median(unindexed), same ? "yes" : "NO");
    std::printf("  mention candidates %8.2f ms (%zu documents)\n", median(candidates), sizes % 100);
    std::printf("  whole turn         %8.2f ms median of %zu runs (goal: under 10 ms), first run %.2f ms\n",
                median(total), total.size(), total.front());
    std::printf("  whole turn, CPU    %8.2f ms median (this thread's CPU time)\n", median(cpu));
}

void replayOf50000SentMessages() {
    std::mt19937 rng(11);
    const char* extras[] = {"How are you?", "let's meet at noon", "haha", "love you \u2764\uFE0F", "I'm sorry",
                            "my sister says hi", "caf\u00e9 tomorrow?", ""};
    std::vector<MacMessagesSample> messages;
    messages.reserve(60000);
    int t = 0;
    for (int i = 0; i < 50000; ++i) {
        t += 60 + static_cast<int>(rng() % 30000);
        std::string text = sentence(rng, 4 + static_cast<int>(rng() % 16));
        text += ' ';
        text += extras[rng() % 8];
        messages.push_back({i, true, at(t), std::move(text)});
        if (i % 5 == 0) messages.push_back({100000 + i, false, at(t + 30), ""});
    }
    const MacMessagesConversation conversation{1, "Sam", {"+15550100"}, 1, static_cast<int>(messages.size()), 50000, at(t)};
    const long before = peakResidentKilobytes();
    std::vector<double> times, cpu;
    RelationshipReplayDraft draft;
    for (int run = 0; run < 5; ++run) {
        const double cpuStart = threadCPUMilliseconds();
        const auto start = Clock::now();
        draft = RelationshipReplayAnalyzer::analyze(conversation, messages, RelationshipReplayWindow::allTime, at(t));
        times.push_back(millisecondsSince(start));
        cpu.push_back(threadCPUMilliseconds() - cpuStart);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(times.begin(), times.end());
    std::printf("replay analysis of 50000 sent messages (+10000 received)\n");
    std::printf("  analysis           %8.2f ms median of %zu runs, fastest %.2f ms (goal: under 1000 ms)\n",
                times[times.size() / 2], times.size(), times.front());
    std::printf("  analysis, CPU      %8.2f ms median (this thread's CPU time)\n", cpu[cpu.size() / 2]);
    std::printf("  peak memory        %8ld KB resident (%ld KB before the analysis, messages included)\n",
                peakResidentKilobytes(), before);
    std::printf("  insights           %8zu\n", draft.insights.size());
}

}  // namespace

// Arguments: "context" or "replay" runs only that part.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    platform::configureProcessMemory();
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("cpu threads available: %u (the builders run on one), load average %.1f\n",
                std::thread::hardware_concurrency(), load[0]);
    if (only.empty() || only == "context") peopleContextForOneTurn();
    if (only.empty() || only == "replay") replayOf50000SentMessages();
}
