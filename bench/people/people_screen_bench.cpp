// The people screen offscreen over a real controller holding 200 saved people: the time to
// the first frame, to the first frame that shows the projected people, and the frame times
// of the relationship canvas while the selection moves between its nodes.
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "../frame_timing.h"
#include "app/people/people_facet.h"
#include "app/workspace/workspace_facet.h"
#include "ui/engine.h"
#include "view_workspace.h"

namespace {

using velmora::bench::frameAfter;
using velmora::bench::showView;

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QApplication app(argc, argv);
    velmora::ui::test::ViewWorkspace home;
    QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
    auto& people = *home.model().people();
    using Role = velmora::relationships::RelationshipRole;
    const Role roles[] = {Role::friend_, Role::family, Role::coworker, Role::currentRomantic, Role::unconfirmed};
    for (int i = 0; i < 200; ++i) {
        if (!people.saveRelationshipPerson("Person " + std::to_string(i), {}, 1000 + i, {}, roles[i % 5])) {
            std::fprintf(stderr, "could not save: %s\n", qPrintable(home.model().errorMessage()));
            return 1;
        }
    }

    QQmlEngine engine;
    velmora::ui::prepareEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velmora/Ui/qml/People/ConnectionsView.qml")));
    QQuickWindow window;
    window.resize(1342, 1000);
    QElapsedTimer open;
    open.start();
    std::unique_ptr<QObject> object = showView(window, component, &home.model(), {1342, 1000});
    if (!object) return 1;
    const double firstMs = double(open.nsecsElapsed()) / 1e6;
    while (people.isPreparingProjection()) frameAfter(window, [] {});
    frameAfter(window, [] {});
    const double peopleMs = double(open.nsecsElapsed()) / 1e6;

    // The canvas redraws as the selection moves between its five nodes; the directory below
    // follows the highlight too.
    const auto nodes = people.canvasPeopleVariant();
    std::vector<double> frames;
    for (int i = 0; i < 300; ++i) {
        const QString id = nodes[i % nodes.size()].toMap()["id"].toString();
        frames.push_back(frameAfter(window, [&] { people.selectPerson(id); }));
    }
    std::vector<double> idle;
    for (int i = 0; i < 120; ++i) idle.push_back(frameAfter(window, [] {}));
    const auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        std::printf("%s: mean %.2f ms (%.0f fps), median %.2f ms, p95 %.2f ms, max %.2f ms\n", what, mean,
                    1000.0 / mean, v[v.size() / 2], v[v.size() * 95 / 100], v.back());
    };
    std::printf("people screen, 200 saved people, 1342x1000 offscreen (software scene graph)\n");
    std::printf("first frame: %.1f ms; first frame with the projected people: %.1f ms\n", firstMs, peopleMs);
    report("selecting canvas nodes", frames);
    report("canvas breathing, nothing else changing", idle);
    object.reset();
    return 0;
}
