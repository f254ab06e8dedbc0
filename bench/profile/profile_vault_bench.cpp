// The vault browser offscreen over a real controller holding 100,000 documents in 10 sources:
// the time to the first frame, to the first frame that shows the listing, and, for each
// keystroke of a search typed into it, the time to the next frame and to the frame that shows
// that keystroke's results. Searches run off the main thread, so a keystroke's own frame does
// not wait for them.
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "../frame_timing.h"
#include "../sample_vault.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/workspace_facet.h"
#include "records/account_payloads.h"
#include "ui/engine.h"
#include "view_workspace.h"

namespace {

using velmora::bench::frameAfter;
using velmora::bench::largeVault;
using velmora::bench::showView;

void report(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    std::printf("%s: mean %.1f ms, median %.1f ms, p95 %.1f ms, max %.1f ms\n", what, mean, v[v.size() / 2],
                v[v.size() * 95 / 100], v.back());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QApplication app(argc, argv);
    velmora::ui::test::ViewWorkspace home;
    auto& model = home.model();
    model.setPhase(velmora::app::AppModel::Phase::signedIn);
    velmora::records::VelmoraUser user;
    user.id = "bench-user";
    QCoro::waitFor(model.workspace()->loadSignedInFallbackState(user));
    const std::string owner = model.workspace()->sessionOwnerKeys().front();
    QElapsedTimer publish;
    publish.start();
    model.workspace()->publishVault(largeVault(owner, 10, 10000));
    const double publishMs = double(publish.nsecsElapsed()) / 1e6;
    auto& facet = *model.vault();
    while (facet.isListing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double indexedMs = double(publish.nsecsElapsed()) / 1e6;

    QQmlEngine engine;
    velmora::ui::prepareEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velmora/Ui/qml/Profile/VaultCard.qml")));
    QQuickWindow window;
    window.resize(1100, 1600);
    QElapsedTimer open;
    open.start();
    std::unique_ptr<QObject> card = showView(window, component, &model, {1100, 1600});
    if (!card) return 1;
    const double firstMs = double(open.nsecsElapsed()) / 1e6;

    // Each keystroke: its own frame, then the frame that shows its results.
    const QString query = QStringLiteral("lisbon dinner with my sister");
    std::vector<double> keyFrames;
    std::vector<double> results;
    for (int round = 0; round < 3; ++round) {
        for (int i = 1; i <= query.size(); ++i) {
            QElapsedTimer key;
            key.start();
            keyFrames.push_back(frameAfter(window, [&] { facet.setSearchText(query.left(i)); }));
            while (facet.isListing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            frameAfter(window, [] {});
            results.push_back(double(key.nsecsElapsed()) / 1e6);
        }
        facet.setSearchText(QString());
        while (facet.isListing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Picking a source of 10,000 documents lists its newest 24.
    std::vector<double> picks;
    for (int s = 0; s < 10; ++s) {
        QElapsedTimer pick;
        pick.start();
        facet.setSelectedSourceID(QStringLiteral("local-source-%1").arg(s));
        while (facet.isListing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        frameAfter(window, [] {});
        picks.push_back(double(pick.nsecsElapsed()) / 1e6);
    }

    std::printf("vault browser, 100000 documents in 10 sources, 1100x1600 offscreen (software scene graph)\n");
    std::printf("publishing the vault: %.0f ms; its word index and first listing ready: %.0f ms after\n", publishMs,
                indexedMs - publishMs);
    std::printf("first frame of the vault card with its listing: %.1f ms\n", firstMs);
    report("keystroke to its own frame", keyFrames);
    report("keystroke to the frame with its results", results);
    report("source pick to the frame with its newest 24", picks);
    card.reset();
    return 0;
}
