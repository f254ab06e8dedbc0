// Rebuilds the world model from a vault of 20,000 documents, 500 saved people and a few
// local chats, and prints the time of a first build, of an unchanged rebuild (the usual
// refresh) and of a rebuild after one source went away, with the process's peak memory.
// Goal: each rebuild under 200 ms.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/process_memory.h"
#include "worldmodel/personal_world_model_adapter.h"

using namespace velmora;
using worldmodel::PersonalWorldModel;
using worldmodel::PersonalWorldModelAdapter;
using Kind = vault::LocalDataVaultSourceKind;

namespace {

constexpr Kind kKinds[] = {Kind::calendar, Kind::reminders, Kind::contacts, Kind::mail,
                           Kind::browserHistory, Kind::relationshipReplay, Kind::threads, Kind::memories};

vault::LocalDataVault makeVault(int documents, int people, worldmodel::Date now) {
    vault::LocalDataVault v{"bench-owner", now, {}};
    const int perSource = documents / static_cast<int>(std::size(kKinds));
    int n = 0;
    for (Kind kind : kKinds) {
        vault::LocalDataVaultSourceBackup source;
        source.id = "local-" + std::string(vault::rawValue(kind));
        source.kind = kind;
        source.title = std::string(vault::title(kind));
        source.lastSyncedAt = now;
        for (int i = 0; i < perSource; ++i, ++n) {
            vault::LocalDataVaultDocument d;
            d.id = source.id + "-doc-" + std::to_string(i);
            d.sourceID = source.id;
            d.sourceKind = kind;
            d.sourceTitle = source.title;
            d.title = "Entry " + std::to_string(n) + " of " + source.title;
            d.preview = "A short preview of entry " + std::to_string(n);
            d.body = "Body of entry " + std::to_string(n) + ". " + std::string(280, 'x');
            d.tags = {"local", std::string(vault::rawValue(kind))};
            if (kind == Kind::relationshipReplay) d.tags.push_back("person-id-p" + std::to_string(i % people));
            d.updatedAt = now - std::chrono::hours(n);
            source.documents.push_back(std::move(d));
        }
        source.documentCount = static_cast<int>(source.documents.size());
        v.sources.push_back(std::move(source));
    }
    return v;
}

struct Timing {
    double wall;
    double cpu;  // on a busy machine the wall time says more about the neighbours
};

double threadCpuMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

Timing measure(auto work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMilliseconds();
    work();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            threadCpuMilliseconds() - cpuStart};
}

void report(const char* label, std::vector<Timing> timings) {
    std::vector<double> wall, cpu;
    for (const auto& t : timings) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-18s %8.1f ms wall, %8.1f ms cpu (medians of %zu)\n", label, wall[wall.size() / 2],
                cpu[cpu.size() / 2], timings.size());
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    platform::configureProcessMemory();
    const int documents = argc > 1 ? std::stoi(argv[1]) : 20000;
    const int peopleCount = argc > 2 ? std::stoi(argv[2]) : 500;
    const int rounds = argc > 3 ? std::stoi(argv[3]) : 5;
    const worldmodel::Date now = records::currentDate();

    const vault::LocalDataVault vault = makeVault(documents, peopleCount, now);
    std::vector<PersonalWorldModelAdapter::Person> people;
    for (int i = 0; i < peopleCount; ++i) {
        people.push_back({"p" + std::to_string(i), "Person" + std::to_string(i), {"P" + std::to_string(i) + "nick"},
                          now, now});
    }
    std::vector<storage::LocalConversationSession> sessions;
    for (int s = 0; s < 20; ++s) {
        storage::LocalConversationSession session;
        session.id = "s" + std::to_string(s);
        for (int m = 0; m < 25; ++m) {
            records::ChatBubble bubble;
            bubble.id = "m" + std::to_string(m);
            bubble.role = m % 2 == 0 ? records::BubbleRole::user : records::BubbleRole::assistant;
            bubble.text = "Talked with Person" + std::to_string(m * 7) + " about plans";
            session.messages.push_back(std::move(bubble));
        }
        sessions.push_back(std::move(session));
    }
    const long baseline = peakKilobytes();

    const PersonalWorldModel empty = PersonalWorldModel::empty("bench-owner", now);
    PersonalWorldModel built;
    std::vector<Timing> first, unchanged, removed;
    const vault::LocalDataVault smaller = vault.removingSource("local-mail");
    for (int r = 0; r < rounds; ++r) {
        first.push_back(measure([&] { built = PersonalWorldModelAdapter::merging(empty, &vault, people, sessions, now); }));
        PersonalWorldModel again;
        unchanged.push_back(measure([&] { again = PersonalWorldModelAdapter::merging(built, &vault, people, sessions, now); }));
        if (!(again == built)) {
            std::fprintf(stderr, "an unchanged rebuild changed the model\n");
            return 1;
        }
        removed.push_back(measure([&] { again = PersonalWorldModelAdapter::merging(built, &smaller, people, sessions, now); }));
    }

    std::printf("world model rebuild: %d documents, %d people, %zu evidence records, %zu entities\n", documents,
                peopleCount, built.evidence.size(), built.entities.size());
    report("first build", first);
    report("unchanged rebuild", unchanged);
    report("source removed", removed);
    std::printf("%-18s %8.1f MB (inputs alone %.1f MB)\n", "peak memory", peakKilobytes() / 1024.0,
                baseline / 1024.0);
    std::printf("goal: each rebuild under 200 ms\n");
    return 0;
}
