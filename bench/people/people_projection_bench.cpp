// The people projection over 2,000 saved people, 20,000 vault documents and 5,000 world-model
// entities: the copy of its inputs the controller makes on the main thread, and the projection
// itself, which runs on a worker.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/people/people_projection.h"
#include "../sample_words.h"
#include "../timing.h"

using namespace velmora;
using namespace velmora::app::people;
using bench::Clock;
using bench::millisecondsSince;
using bench::threadCPUMilliseconds;
using K = vault::LocalDataVaultSourceKind;

namespace {

vault::Date at(int seconds) { return vault::Date(std::chrono::seconds(1704067200 + seconds)); }

std::string personName(int i) {
    static const char* first[] = {"Ana", "Bea", "Cy", "Dana", "Eli", "Faye", "Gus", "Hana", "Ivo", "Jun",
                                  "Kai", "Lena", "Milo", "Nia", "Otto", "Pia", "Quin", "Rosa", "Sol", "Tove"};
    return std::string(first[i % 20]) + " " + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i);
}

PeopleProjectionInputs inputs() {
    PeopleProjectionInputs in;
    for (int i = 0; i < 2000; ++i) {
        in.savedPeople.push_back(relationships::RelationshipPerson::make(
            "saved-" + std::to_string(i), personName(i), {}, 100000 + i, {}, std::nullopt, false, {},
            relationships::RelationshipRole::friend_, std::nullopt, at(0), at(i * 60)));
    }
    const K kinds[] = {K::calendar, K::mail, K::memories, K::threads, K::reminders, K::contacts};
    for (int s = 0; s < 6; ++s) {
        vault::LocalDataVaultSourceBackup source;
        source.id = "source-" + std::to_string(s);
        source.kind = kinds[s];
        source.title = "Source " + std::to_string(s);
        for (int i = 0; i < 20000 / 6; ++i) {
            vault::LocalDataVaultDocument d;
            d.id = source.id + "-" + std::to_string(i);
            d.sourceID = source.id;
            d.sourceKind = kinds[s];
            d.sourceTitle = source.title;
            const int who = (i * 7 + s) % 3000;
            d.title = kinds[s] == K::contacts ? personName(who + 1000) : bench::sentence(i, 4);
            d.preview = bench::sentence(i + 1, 12);
            d.body = bench::sentence(i + 2, 40) + " with " + personName(who) + " " + bench::sentence(i + 3, 20);
            if (i % 5) d.updatedAt = at(i * 300);
            source.documents.push_back(std::move(d));
        }
        source.documentCount = static_cast<int>(source.documents.size());
        in.vaultSources.push_back(std::move(source));
    }
    auto world = worldmodel::PersonalWorldModel::empty("owner", at(0));
    for (int i = 0; i < 5000; ++i) {
        worldmodel::PersonalEntity e;
        e.id = "entity-" + std::to_string(i);
        e.canonicalName = personName(i + 1500);
        e.aliases = {"Alias " + std::to_string(i)};
        world.entities.push_back(std::move(e));
        worldmodel::PersonalEvidence evidence;
        evidence.id = "evidence-" + std::to_string(i);
        evidence.subjectEntityID = "entity-" + std::to_string(i);
        evidence.content = bench::sentence(i, 10);
        world.evidence.push_back(std::move(evidence));
    }
    in.worldModel = std::make_shared<const worldmodel::PersonalWorldModel>(std::move(world));
    for (int i = 0; i < 16; ++i) in.mentionCandidates.push_back({personName(i + 4000), 3, {}, at(i)});
    for (int i = 0; i < 200; ++i) {
        in.messagesReferences.push_back({200000 + i, personName(i + 4500), {}, 40, at(i), std::nullopt});
    }
    return in;
}

}  // namespace

int main() {
    const auto source = inputs();
    std::vector<double> copies, walls, cpus;
    std::size_t people = 0;
    for (int run = 0; run < 7; ++run) {
        const auto copyStart = Clock::now();
        const PeopleProjectionInputs snapshot = source;  // what the main thread pays
        copies.push_back(millisecondsSince(copyStart));
        const auto start = Clock::now();
        const double cpu = threadCPUMilliseconds();
        people = buildPeople(snapshot).size();
        cpus.push_back(threadCPUMilliseconds() - cpu);
        walls.push_back(millisecondsSince(start));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("people projection: 2000 saved people, %d vault documents, 5000 entities -> %zu people\n",
                20000 / 6 * 6, people);
    std::printf("  snapshot copy on the main thread: median %.1f ms\n", median(copies));
    std::printf("  projection on a worker: median %.1f ms wall, %.1f ms thread CPU (goal: under 50 ms)\n",
                median(walls), median(cpus));
    return 0;
}
