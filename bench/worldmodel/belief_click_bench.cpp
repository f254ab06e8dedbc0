// A belief click on the profile page's review, over a real controller whose world model was
// built from a vault of 20,000 documents (one evidence record each) and holds 200 beliefs:
// the main thread's time inside the click, its CPU time from the click until the corrected
// model is published, the longest stretch in that time it could not answer (a 2 ms timer's
// longest gap), and the wall time until the change is published. The save itself (encoding, sealing and
// writing the whole model) is what should stay off the main thread.
//
// belief_click_bench [documents] [clicks]
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "../sample_vault.h"
#include "../signed_in_home.h"
#include "../timing.h"
#include "app/app_services.h"
#include "app/worldmodel/world_model_facet.h"
#include "records/dates.h"
#include "vault/local_data_vault_store.h"
#include "worldmodel/internet_date.h"
#include "worldmodel/personal_world_model_adapter.h"
#include "worldmodel/personal_world_model_store.h"

namespace {

using namespace velmora;
using bench::Clock;

void report(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    std::printf("%-46s median %8.2f ms, mean %8.2f ms, max %8.2f ms\n", what, v[v.size() / 2], mean, v.back());
}

// The published verdict of the belief, as the review card reads it.
std::optional<worldmodel::PersonalBeliefUserVerdict> publishedVerdict(app::AppModel& model, const std::string& id) {
    const auto& published = model.workspace()->privateState().personalWorldModel;
    if (!published) return std::nullopt;
    for (const auto& belief : published->beliefs) {
        if (belief.id == id) return belief.userVerdict;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int documents = argc > 1 ? std::max(10, std::stoi(argv[1])) : 20000;
    const int clicks = argc > 2 ? std::max(1, std::stoi(argv[2])) : 20;

    bench::SignedInHome home;
    auto& model = home.home.model();
    auto& services = model.services();
    const auto now = worldmodel::wholeSeconds(records::currentDate());

    // The owner's stored vault and the world model the adapter builds from it, with beliefs
    // citing its evidence.
    const auto vault = bench::largeVault(home.owner, 10, documents / 10);
    services.localDataVaultStore->save(vault);
    auto world = worldmodel::PersonalWorldModelAdapter::merging(worldmodel::PersonalWorldModel::empty(home.owner, now),
                                                               &vault, {}, {}, now);
    for (int b = 0; b < 200; ++b) {
        worldmodel::PersonalBelief belief;
        belief.id = "belief-" + std::to_string(b);
        belief.subjectEntityID = "entity:self";
        belief.predicate = "enjoys";
        belief.claim = "Enjoys the thing in note " + std::to_string(b);
        belief.status = worldmodel::PersonalBeliefStatus::supported;
        belief.confidence = 0.6;
        for (int e = 0; e < 5 && std::size_t(b * 5 + e) < world.evidence.size(); ++e)
            belief.evidenceForIDs.push_back(world.evidence[std::size_t(b * 5 + e)].id);
        belief.firstObservedAt = belief.lastUpdatedAt = now;
        world.beliefs.push_back(std::move(belief));
    }
    services.personalWorldModelStore->save(world);
    const std::size_t evidence = world.evidence.size();
    world = {};

    // Opened again from the stores, as after a start.
    home.load();
    const auto loadStart = Clock::now();
    while ((model.workspace()->isReadingVault() || !model.workspace()->privateState().personalWorldModel) &&
           bench::millisecondsSince(loadStart) < 120'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!model.workspace()->privateState().personalWorldModel) {
        std::fprintf(stderr, "the world model did not load\n");
        return 1;
    }

    auto& facet = *model.worldModel();
    std::vector<double> inCall, mainCPU, shown, stalls;
    for (int i = 0; i < clicks; ++i) {
        const std::string id = "belief-" + std::to_string(i % 200);
        const bool accurate = (i / 200) % 2 == 0;
        const auto expected = accurate ? worldmodel::PersonalBeliefUserVerdict::accurate
                                       : worldmodel::PersonalBeliefUserVerdict::partlyAccurate;
        const auto start = Clock::now();
        const double cpuStart = bench::threadCPUMilliseconds();
        facet.applyPersonalBeliefVerdict(accurate ? QStringLiteral("accurate") : QStringLiteral("partlyAccurate"),
                                         QString::fromStdString(id));
        const double callMs = bench::millisecondsSince(start);
        inCall.push_back(callMs);
        // The event loop sleeps while the save runs elsewhere; a timer ticking every 2 ms tells
        // the longest stretch the main thread could not answer.
        double longest = callMs;
        if (publishedVerdict(model, id) != expected) {
            QEventLoop loop;
            QObject::connect(&model, &app::AppModel::personalWorldModelChanged, &loop, [&] {
                if (publishedVerdict(model, id) == expected) loop.quit();
            });
            QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
            QTimer tick;
            auto last = Clock::now();
            QObject::connect(&tick, &QTimer::timeout, [&] {
                longest = std::max(longest, bench::millisecondsSince(last));
                last = Clock::now();
            });
            tick.start(2);
            loop.exec();
            longest = std::max(longest, bench::millisecondsSince(last));
        }
        mainCPU.push_back(bench::threadCPUMilliseconds() - cpuStart);
        shown.push_back(bench::millisecondsSince(start));
        stalls.push_back(longest);
        if (publishedVerdict(model, id) != expected) {
            std::fprintf(stderr, "click %d was never published\n", i);
            return 1;
        }
    }

    std::printf("belief click: world model of %d documents (%zu evidence records, 200 beliefs), %d clicks\n",
                documents, evidence, clicks);
    std::printf("machine load (1, 5, 15 min): %s\n", bench::loadAverage().c_str());
    report("main thread inside the click (wall)", inCall);
    report("main thread CPU, click until published", mainCPU);
    report("longest main-thread stall, click until published", stalls);
    report("click until the change is published (wall)", shown);
    return 0;
}
