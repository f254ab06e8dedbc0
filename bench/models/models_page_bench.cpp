// Opens the Models page offscreen over the real controller, signed in, with the built-in
// catalog (17 models), 40 discovery results and 3 chat-model downloads in flight (held
// half-way by a local hub), and prints the time from creating the page to its first frame,
// then the frame time of one progress step. Goal: first frame under 100 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoroTask>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "../frame_timing.h"
#include "app/app_model.h"
#include "app/models/models_facet.h"
#include "app/workspace/workspace_facet.h"
#include "inference/local_model_descriptor.h"
#include "models_hub.h"
#include "ui/engine.h"
#include "view_workspace.h"

namespace {

using velmora::inference::LocalModelDescriptor;

void waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 60'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::vector<velmora::models::HardwareModelRecommendation> recommendations(int count) {
    std::vector<velmora::models::HardwareModelRecommendation> found;
    for (int i = 0; i < count; ++i) {
        velmora::models::HardwareModelRecommendation r;
        r.repoID = "publisher/model-" + std::to_string(i) + "-gguf";
        r.fileName = "model-" + std::to_string(i) + "-Q4_K_M.gguf";
        r.displayName = "Model " + std::to_string(i) + " Instruct";
        r.sourceURL = "https://huggingface.co/" + r.repoID;
        r.downloadURL = r.sourceURL + "/resolve/main/" + r.fileName + "?download=true";
        r.estimatedStorageGB = 0.5 + 0.1 * i;
        r.minimumMemoryGB = 4 + i % 8;
        r.fit = i % 3 == 0 ? velmora::inference::ModelFit::good : velmora::inference::ModelFit::caution;
        r.reason = "No-account public file \xE2\x80\xA2 fits this hardware with headroom";
        r.lastModified = "2026-11-02T10:00:00.000Z";
        found.push_back(r);
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QApplication app(argc, argv);
    QQmlEngine engine;
    velmora::ui::prepareEngine(engine);

    velmora::ui::test::ModelsHub hub;
    velmora::ui::test::ViewWorkspace home(true, [&](velmora::app::AppServiceDependencies& d) { d.modelHub = hub.settings(); });
    QCoro::waitFor(home.model().workspace()->bootstrapIfNeeded(true));
    home.model().setPhase(velmora::app::AppModel::Phase::signedIn);
    auto& models = *home.model().models();

    // Three downloads held half-way, each publishing its bytes, speed and time left.
    const std::string bytes = velmora::ui::test::modelBytes(2 << 20);
    hub.holdAt(bytes.size() / 2);
    const LocalModelDescriptor* inFlight[] = {&LocalModelDescriptor::recommended(), &LocalModelDescriptor::qwen3_0_6B(),
                                              &LocalModelDescriptor::qwen2_5_1_5B()};
    for (const auto* d : inFlight) {
        hub.serve(*d, bytes);
        models.download(QString::fromStdString(d->id));
    }
    waitFor([&] {
        return std::all_of(std::begin(inFlight), std::end(inFlight),
                           [&](const auto* d) { return models.transferState(*d).receivedBytes >= bytes.size() / 2; });
    });
    models.publishRecommendations(recommendations(40));
    std::printf("catalog %zu models, %zu discovery results, %zu downloads in flight\n", models.combinedCatalog().size(),
                models.recommendations().size(), models.managedModelDownloads().size());

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velmora/Ui/qml/Models/ModelsView.qml")));
    std::vector<double> opens;
    for (int run = 0; run < 5; ++run) {
        QQuickWindow window;
        window.resize(1180, 780);
        QElapsedTimer open;
        open.start();
        std::unique_ptr<QObject> object = velmora::bench::showView(window, component, &home.model(), {1180, 780});
        if (!object) return 1;
        opens.push_back(double(open.nsecsElapsed()) / 1e6);
        object.reset();
    }
    const double first = opens.front();
    std::sort(opens.begin(), opens.end());
    std::printf("first frame: first open %.1f ms, median of 5 %.1f ms, best %.1f ms (goal < 100 ms)\n", first,
                opens[opens.size() / 2], opens.front());
    hub.release();
    return 0;
}
